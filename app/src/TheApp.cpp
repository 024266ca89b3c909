// The one application object, built before the framework's entry point runs. Only the
// executables compile this file, so tests can link the dialog without an application.
#include "app/UpdateFirmwareApp.h"

CUpdateFirmwareApp theApp;
