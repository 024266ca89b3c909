// Everything the application code uses of the framework, in one include.
#pragma once

#include "framework/Api.h"
#include "framework/App.h"
#include "framework/CString.h"
#include "framework/MessageMap.h"
#include "framework/Thread.h"
#include "framework/Types.h"
#include "framework/Wnd.h"
