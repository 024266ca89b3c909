// Message maps: a declarative table per class, looked up in table order, falling back to the
// base class's table. Each entry carries a small type-safe thunk instead of a cast member pointer.
#pragma once

#include "framework/Types.h"

// Builds one static table per class that ties messages to handler calls, and chains it to the base
// class's table. A class puts DECLARE_MESSAGE_MAP in its body, then lists its ON_ entries between
// BEGIN_MESSAGE_MAP and END_MESSAGE_MAP in one source file. The virtual GetMessageMap yields the
// table of the object's real class, and pfnGetBaseMap leads from there to the base's. A matching
// entry's thunk casts the target back to the class that owns the table and calls the handler.
class CCmdTarget;

// The ON_ macros fill this by position, so the field order must match theirs: ON_COMMAND with id 5
// gives WM_COMMAND, 0, 5, 5 and the thunk.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // WM_* message, 0 ends the table
    UINT nCode;    // notification code, for WM_COMMAND
    UINT nID;      // first control or command id, for WM_COMMAND
    UINT nLastID;  // last id of the range
    // Calls the handler; returns the message's result.
    LRESULT (*pfnThunk)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

// The base is reached through a function, so no table depends on the statics of another source
// file being initialised first. The entries carry no length; a walk has to stop at the one whose
// nMessage is 0.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Leaves the class in its protected section, so members declared after it need their own access
// specifier.
#define DECLARE_MESSAGE_MAP()                                                                      \
public:                                                                                            \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
                                                                                                   \
protected:                                                                                         \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function body and an array that END_MESSAGE_MAP closes. The entries use the local name
// ThisClass, so they compile only between the two; as lambdas inside a member function, they can
// also call the class's non-public handlers. An empty table leaves ThisClass unused, hence the
// attribute.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                              \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, nullptr }                                                                        \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

// memberFxn is a pointer to member, written &Class::Method. The range holds a single id, and the
// comma after the brace lets entries follow one another without separators.
#define ON_COMMAND(id, memberFxn)                                                                  \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id),                                  \
     [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                                                \
         (static_cast<ThisClass*>(t)->*(memberFxn))();                                             \
         return 0;                                                                                 \
     }},

// BN_CLICKED is 0, so this entry has the same field values as an ON_COMMAND for the same id; of
// two such entries, table order decides.
#define ON_BN_CLICKED(id, memberFxn)                                                               \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), static_cast<UINT>(id),                         \
     [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                                                \
         (static_cast<ThisClass*>(t)->*(memberFxn))();                                             \
         return 0;                                                                                 \
     }},

// The handler's name is fixed here, so the class must have an OnSysCommand that takes a UINT and
// the unchanged lParam.
#define ON_WM_SYSCOMMAND()                                                                         \
    {WM_SYSCOMMAND, 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                    \
         static_cast<ThisClass*>(t)->OnSysCommand(static_cast<UINT>(w), l);                        \
         return 0;                                                                                 \
     }},

#define ON_WM_PAINT()                                                                              \
    {WM_PAINT, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                             \
         static_cast<ThisClass*>(t)->OnPaint();                                                    \
         return 0;                                                                                 \
     }},

// Unlike the other entries, which return 0, this one passes the handler's value on: the icon
// handle is the message's result.
#define ON_WM_QUERYDRAGICON()                                                                      \
    {WM_QUERYDRAGICON, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                     \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(t)->OnQueryDragIcon());          \
     }},

// Nothing here closes the window; that is left to OnClose.
#define ON_WM_CLOSE()                                                                              \
    {WM_CLOSE, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                             \
         static_cast<ThisClass*>(t)->OnClose();                                                    \
         return 0;                                                                                 \
     }},
