/*
 * Fixes the contract through which the console and a snap-in call each other: abstract classes
 * found by interface id, plus the plain structures they exchange. Control starts at
 * IComponentData, which receives the console in Initialize and makes an IComponent for a view;
 * after that, events arrive through Notify. Nodes travel as cookies or as data objects obtained
 * from QueryDataObject. Menus, property sheets and taskpads follow one pattern: the console hands
 * over a callback or asks for an enumerator, and the snap-in supplies entries whose command ids
 * identify the user's choice later.
 */
#pragma once
// The interfaces between the management console (qvnx-console) and its snap-ins, with only the
// methods the snap-ins call or implement. A snap-in implements IComponentData (one per snap-in
// instance: the scope tree), IComponent (one per view: the result pane and the taskpad), data objects,
// and the optional IExtendContextMenu, IExtendPropertySheet2, IExtendTaskPad, ISnapinHelp2 and
// ISnapinAbout. The console implements IConsole, IConsoleNameSpace, IResultData, IHeaderCtrl,
// IConsoleVerb, IImageList, IContextMenuCallback, IPropertySheetCallback and IPropertySheetProvider.
//
// Texts are wide (UTF-16). A text a method returns through an out pointer is new task memory
// (CoTaskMemAlloc) that the receiver frees; texts handed in stay owned by the caller. Cookies, scope
// item handles and notification handles are ids, never addresses.

#include <cstdint>

#include "platform/console/bitmap.h"
#include "platform/console/data_object.h"
#include "platform/console/runtime/message_box.h"
#include "platform/console/unknown.h"

// Declared at global scope because the class is defined there; a declaration inside a namespace
// would name a different type. The handle alias needs only a pointer, so the full definition is
// not required here.
class PropertyPage;  // platform/console/property_page.h

using MMC_COOKIE = intptr_t;
using HSCOPEITEM = intptr_t;
using HRESULTITEM = intptr_t;
using HPROPSHEETPAGE = PropertyPage*;

// A display name given as MMC_CALLBACK is asked for with GetDisplayInfo when it is shown.
inline LPOLESTR const MMC_CALLBACK = reinterpret_cast<LPOLESTR>(static_cast<intptr_t>(-1));

// Data objects the console passes that belong to no snap-in (the values -10 to -1).
inline bool IsMmcSpecialDataObject(const void* p) {
  // Looks at the pointer's numeric value without dereferencing it, so this test can come before
  // any call on the object. A pointer made from -1 is special; null is 0, falls outside the range
  // and needs its own check.
  const intptr_t v = reinterpret_cast<intptr_t>(p);
  return v >= -10 && v <= -1;
}

// These are codes, not bits: MMCN_EXPAND (0x800A) equals MMCN_ADD_IMAGES | MMCN_DBLCLICK, so
// compare with == and do not mask. The meaning of Notify's arg and param depends on the event.
enum MMC_NOTIFY_TYPE : int32_t {
  MMCN_ACTIVATE = 0x8001,
  MMCN_ADD_IMAGES = 0x8002,
  MMCN_CLICK = 0x8004,
  MMCN_DBLCLICK = 0x8008,
  MMCN_EXPAND = 0x800A,
  MMCN_PROPERTY_CHANGE = 0x800F,
  MMCN_REFRESH = 0x8011,
  MMCN_REMOVE_CHILDREN = 0x8012,
  MMCN_SELECT = 0x8014,
  MMCN_SHOW = 0x8015,
  MMCN_LISTPAD = 0x801F,
};

// Passed to QueryDataObject beside the cookie to say in which role the node is wanted. The values
// have meaning only within this enum: CCT_RESULT and MMCN_ACTIVATE are both 0x8001.
enum DATA_OBJECT_TYPES : int32_t {
  CCT_SCOPE = 0x8000,
  CCT_RESULT = 0x8001,
  CCT_SNAPIN_MANAGER = 0x8002,
  CCT_UNINITIALIZED = 0xFFFF,
};

// SCOPEDATAITEM / RESULTDATAITEM masks.
inline constexpr DWORD SDI_STR = 0x2, SDI_IMAGE = 0x4, SDI_OPENIMAGE = 0x8, SDI_STATE = 0x10, SDI_PARAM = 0x20,
                       SDI_CHILDREN = 0x40, SDI_PARENT = 0x0;
// Not interchangeable with the scope masks: 0x8 is RDI_STATE here but SDI_OPENIMAGE there, and
// 0x10 is RDI_PARAM but SDI_STATE. SDI_PARENT is 0, so adding it changes nothing and testing for
// it with & never succeeds.
inline constexpr DWORD RDI_STR = 0x2, RDI_IMAGE = 0x4, RDI_STATE = 0x8, RDI_PARAM = 0x10, RDI_INDEX = 0x20;

// Carries a scope item in both directions. The mask says which fields count: SDI_STR | SDI_PARAM
// (0x22) covers displayname and lParam and leaves the rest to be ignored.
struct SCOPEDATAITEM {
  DWORD mask = 0;
  // May hold MMC_CALLBACK, which is not a readable address; compare with it before reading the
  // text.
  LPOLESTR displayname = nullptr;
  int nImage = 0;
  int nOpenImage = 0;
  UINT nState = 0;
  int cChildren = 0;
  LPARAM lParam = 0;
  HSCOPEITEM relativeID = 0;
  HSCOPEITEM ID = 0;
};

// Describes a result pane row. When the console asks for display data, nCol tells which column's
// text is wanted.
struct RESULTDATAITEM {
  DWORD mask = 0;
  BOOL bScopeItem = 0;
  HRESULTITEM itemID = 0;
  int nIndex = 0;
  int nCol = 0;
  LPOLESTR str = nullptr;
  int nImage = 0;
  UINT nState = 0;
  LPARAM lParam = 0;
};

// Context menus.
inline constexpr LONG CCM_INSERTIONPOINTID_PRIMARY_TOP = static_cast<LONG>(0xA0000000u);
// These values do not fit a positive 32-bit LONG, so the casts make them negative; compare them
// for equality, not by size.
inline constexpr LONG CCM_INSERTIONPOINTID_PRIMARY_NEW = static_cast<LONG>(0xA0000001u);
inline constexpr LONG CCM_INSERTIONPOINTID_PRIMARY_TASK = static_cast<LONG>(0xA0000002u);
inline constexpr LONG CCM_INSERTIONPOINTID_PRIMARY_VIEW = static_cast<LONG>(0xA0000003u);
// One bit for each insertion point, in the same order: point 0xA0000002 (task) goes with 1 << 2 =
// 0x4. Test the bit in insertion_allowed before adding an item at that point.
inline constexpr LONG CCM_INSERTIONALLOWED_TOP = 0x1, CCM_INSERTIONALLOWED_NEW = 0x2,
                      CCM_INSERTIONALLOWED_TASK = 0x4, CCM_INSERTIONALLOWED_VIEW = 0x8;
inline constexpr LONG MF_SEPARATOR = 0x800, MF_GRAYED = 0x1;
// Belongs in fSpecialFlags, while the MF_ values belong in fFlags. It shares the value 1 with
// MF_GRAYED, so putting it in the wrong field would ask for a greyed item instead of a separator.
inline constexpr LONG CCM_SPECIAL_SEPARATOR = 0x1;

// One entry for IContextMenuCallback::AddItem. lInsertionPointID chooses the menu section, and
// lCommandID is what IExtendContextMenu::Command receives when the entry is picked.
struct CONTEXTMENUITEM {
  LPOLESTR strName = nullptr;
  LPOLESTR strStatusBarText = nullptr;
  LONG lCommandID = 0;
  LONG lInsertionPointID = 0;
  LONG fFlags = 0;
  LONG fSpecialFlags = 0;
};

// Verbs.
enum MMC_CONSOLE_VERB : int32_t { MMC_VERB_NONE = 0xFFFF, MMC_VERB_OPEN = 0x8000, MMC_VERB_PROPERTIES = 0x8004,
                                  MMC_VERB_REFRESH = 0x8006 };
// Separate bits, but SetVerbState takes a state with its own on/off value, so showing a verb and
// enabling it are two settings. The enumerators are unscoped and occupy these short names in every
// file that includes this header.
enum MMC_BUTTON_STATE : int32_t { ENABLED = 0x1, CHECKED = 0x2, HIDDEN = 0x4 };


// Taskpads.
enum MMC_TASK_DISPLAY_TYPE : int32_t { MMC_TASK_DISPLAY_UNINITIALIZED = 0, MMC_TASK_DISPLAY_TYPE_SYMBOL = 1,
                                       MMC_TASK_DISPLAY_TYPE_VANILLA_GIF = 2,
                                       MMC_TASK_DISPLAY_TYPE_CHOCOLATE_GIF = 3,
                                       MMC_TASK_DISPLAY_TYPE_BITMAP = 4 };
// Unset is -1 because 0 is a real action, MMC_ACTION_ID. Memory merely filled with zeros would
// therefore read as a command task, unlike the display type, where 0 means unset.
enum MMC_ACTION_TYPE : int32_t { MMC_ACTION_UNINITIALIZED = -1, MMC_ACTION_ID = 0, MMC_ACTION_LINK = 1,
                                 MMC_ACTION_SCRIPT = 2 };

struct MMC_TASK_DISPLAY_OBJECT {
  MMC_TASK_DISPLAY_TYPE eDisplayType = MMC_TASK_DISPLAY_UNINITIALIZED;
  LPOLESTR szMouseOverBitmap = nullptr;
  LPOLESTR szMouseOffBitmap = nullptr;
};

// One taskpad entry, filled in by IEnumTASK::Next. eActionType decides whether nCommandID or
// szActionURL is read, so set it together with the matching field.
struct MMC_TASK {
  MMC_TASK_DISPLAY_OBJECT sDisplayObject;
  LPOLESTR szText = nullptr;
  LPOLESTR szHelpString = nullptr;
  MMC_ACTION_TYPE eActionType = MMC_ACTION_UNINITIALIZED;
  LONG_PTR nCommandID = 0;  // MMC_ACTION_ID
  LPOLESTR szActionURL = nullptr;  // MMC_ACTION_LINK / SCRIPT
};

struct MMC_LISTPAD_INFO {
  LPOLESTR szTitle = nullptr;
  LPOLESTR szButtonText = nullptr;
  LONG_PTR nCommandID = 0;
};

// The console's taskpad templates: a result view text "res://<console program>/<template>#<group>"
// names one; the group comes back in every IExtendTaskPad call.
inline constexpr const char* kTaskpadTemplateHorizontal = "horizontal.htm";
// A view text ending in "listpad.htm#5" makes "5" the group given to GetListPadInfo.
inline constexpr const char* kTaskpadTemplateListpad = "listpad.htm";

inline constexpr IID IID_IComponentData = {0x955AB28A, 0x5218, 0x11D0, {0xA9, 0x85, 0x00, 0xC0, 0x4F, 0xD8, 0xD5, 0x65}};
inline constexpr IID IID_IComponent = {0x43136EB2, 0xD36C, 0x11CF, {0xAD, 0xBC, 0x00, 0xAA, 0x00, 0xA8, 0x00, 0x33}};
// Differs from IID_IComponent only in the last digit of the first field (EB1 against EB2), so take
// care when copying either.
inline constexpr IID IID_IConsole = {0x43136EB1, 0xD36C, 0x11CF, {0xAD, 0xBC, 0x00, 0xAA, 0x00, 0xA8, 0x00, 0x33}};
inline constexpr IID IID_IConsoleNameSpace = {0xBEDEB620, 0xF24D, 0x11CF, {0x8A, 0xFC, 0x00, 0xAA, 0x00, 0x3C, 0xA9, 0xF6}};
inline constexpr IID IID_IExtendContextMenu = {0x4F3B7A4F, 0xCFAC, 0x11CF, {0xB8, 0xE3, 0x00, 0xC0, 0x4F, 0xD8, 0xD5, 0xB0}};
inline constexpr IID IID_IExtendPropertySheet2 = {0xB7A87232, 0x4A51, 0x11D1, {0xA7, 0xEA, 0x00, 0xC0, 0x4F, 0xD9, 0x09, 0xDD}};
inline constexpr IID IID_ISnapinHelp2 = {0x4861A010, 0x20F9, 0x11D2, {0xA5, 0x10, 0x00, 0xC0, 0x4F, 0xB6, 0xDD, 0x2C}};
inline constexpr IID IID_IExtendTaskPad = {0x8DEE6511, 0x554D, 0x11D1, {0x9F, 0xEA, 0x00, 0x60, 0x08, 0x32, 0xDB, 0x4A}};
inline constexpr IID IID_IEnumTASK = {0x338698B1, 0x5A02, 0x11D1, {0x9F, 0xEC, 0x00, 0x60, 0x08, 0x32, 0xDB, 0x4A}};
inline constexpr IID IID_ISnapinAbout = {0x1245208C, 0xA151, 0x11D0, {0xA7, 0xD7, 0x00, 0xC0, 0x4F, 0xD9, 0x09, 0xDD}};
// The console's own interfaces (ids of this console).
inline constexpr IID IID_IResultData = {0x56678AA2, 0xF8B0, 0x424A, {0x90, 0x90, 0xC5, 0x5A, 0xBE, 0x90, 0xD0, 0x40}};
// An id stands for a fixed order of virtual methods. Reordering or inserting methods under the
// same id would make a separately built module call the wrong slot.
inline constexpr IID IID_IHeaderCtrl = {0xFB5A027C, 0x53A8, 0x4B51, {0xBA, 0x92, 0x4C, 0x48, 0x9F, 0x3D, 0x1F, 0x54}};
inline constexpr IID IID_IConsoleVerb = {0xDA171A05, 0xAA06, 0x44D9, {0x9B, 0xC1, 0xB6, 0x7D, 0x22, 0x89, 0x7B, 0x41}};
inline constexpr IID IID_IImageList = {0x03A4D13F, 0x42AB, 0x4F47, {0xB2, 0x2C, 0x17, 0xD2, 0x6F, 0xFC, 0xF8, 0x3A}};
inline constexpr IID IID_IContextMenuCallback = {0xB4A0F6F0, 0x64D1, 0x4DB0, {0x98, 0x83, 0xC0, 0xF4, 0xC5, 0x2C, 0xB2, 0x80}};
inline constexpr IID IID_IPropertySheetCallback = {0xD1B24B01, 0xDC5F, 0x4E11, {0x94, 0x8A, 0xD7, 0x5F, 0x73, 0x6A, 0xCA, 0x0A}};
inline constexpr IID IID_IPropertySheetProvider = {0xAE5BE5A2, 0xF2C0, 0x48B5, {0x97, 0x6D, 0x2F, 0xC8, 0xF5, 0x7A, 0x9E, 0xFF}};

// Strip positions become the nImage values of items: with start 10, the third picture has index
// 12. Scope and result images come from separate queries on IConsole.
class IImageList : public IUnknown {
 public:
  // Adds the images of a strip from index `start` on; pixels of colour `mask` are transparent.
  [[nodiscard]] virtual HRESULT ImageListSetStrip(HBITMAP small16, HBITMAP large32, LONG start, COLORREF mask) = 0;
};

class IConsoleVerb : public IUnknown {
 public:
  [[nodiscard]] virtual HRESULT GetVerbState(MMC_CONSOLE_VERB verb, MMC_BUTTON_STATE state, BOOL* on) = 0;
  [[nodiscard]] virtual HRESULT SetVerbState(MMC_CONSOLE_VERB verb, MMC_BUTTON_STATE state, BOOL on) = 0;
};

class IHeaderCtrl : public IUnknown {
 public:
  [[nodiscard]] virtual HRESULT InsertColumn(int col, LPCOLESTR title, int format, int width) = 0;
  [[nodiscard]] virtual HRESULT DeleteColumn(int col) = 0;
};

class IResultData : public IUnknown {
 public:
  [[nodiscard]] virtual HRESULT InsertItem(RESULTDATAITEM* item) = 0;
  [[nodiscard]] virtual HRESULT DeleteAllRsltItems() = 0;
};

class IConsole : public IUnknown {
 public:
  [[nodiscard]] virtual HRESULT SetHeader(IHeaderCtrl* header) = 0;
  // The interfaces returned by these queries follow the COM rule for out pointers: the receiver
  // owns a reference and must release it.
  [[nodiscard]] virtual HRESULT QueryScopeImageList(IImageList** out) = 0;
  [[nodiscard]] virtual HRESULT QueryResultImageList(IImageList** out) = 0;
  [[nodiscard]] virtual HRESULT UpdateAllViews(IDataObject* data, LPARAM arg, LONG_PTR hint) = 0;
  // Shows a modal box through the console's prompter; `result` gets the button (IDOK ...).
  [[nodiscard]] virtual HRESULT MessageBox(LPCOLESTR text, LPCOLESTR title, UINT style, int* result) = 0;
  [[nodiscard]] virtual HRESULT QueryConsoleVerb(IConsoleVerb** out) = 0;
  [[nodiscard]] virtual HRESULT SelectScopeItem(HSCOPEITEM item) = 0;
};

class IConsoleNameSpace : public IUnknown {
 public:
  // Inserts a child of item->relativeID; item->ID receives the new item's handle.
  [[nodiscard]] virtual HRESULT InsertItem(SCOPEDATAITEM* item) = 0;
  // A nonzero delete_this removes the item with everything below it; zero removes only what is
  // below.
  [[nodiscard]] virtual HRESULT DeleteItem(HSCOPEITEM item, LONG delete_this) = 0;
  [[nodiscard]] virtual HRESULT SetItem(SCOPEDATAITEM* item) = 0;
  [[nodiscard]] virtual HRESULT GetItem(SCOPEDATAITEM* item) = 0;
  // Starts a walk over the children, which GetNextItem continues from sibling to sibling. The
  // cookie comes back with each handle, so the snap-in can find its own object without another
  // call.
  [[nodiscard]] virtual HRESULT GetChildItem(HSCOPEITEM item, HSCOPEITEM* child, MMC_COOKIE* cookie) = 0;
  [[nodiscard]] virtual HRESULT GetNextItem(HSCOPEITEM item, HSCOPEITEM* next, MMC_COOKIE* cookie) = 0;
};

class IContextMenuCallback : public IUnknown {
 public:
  [[nodiscard]] virtual HRESULT AddItem(CONTEXTMENUITEM* item) = 0;
};

class IPropertySheetCallback : public IUnknown {
 public:
  // The sheet takes the page (and destroys it when the sheet closes), also when it refuses it.
  [[nodiscard]] virtual HRESULT AddPage(HPROPSHEETPAGE page) = 0;
  [[nodiscard]] virtual HRESULT RemovePage(HPROPSHEETPAGE page) = 0;
};

// Needed because FindPropertySheet below takes an IComponent pointer before that class is defined.
class IComponent;

// The calls build on one another: FindPropertySheet first, to reuse an open sheet, then
// CreatePropertySheet, AddPrimaryPages, AddExtensionPages when wanted, and finally Show.
class IPropertySheetProvider : public IUnknown {
 public:
  [[nodiscard]] virtual HRESULT CreatePropertySheet(LPCOLESTR title, BOOL property_sheet, MMC_COOKIE cookie,
                                      IDataObject* data, DWORD options) = 0;
  // S_OK (and the sheet brought to the front) when a sheet for that object is open, else S_FALSE.
  [[nodiscard]] virtual HRESULT FindPropertySheet(MMC_COOKIE cookie, IComponent* component, IDataObject* data) = 0;
  // Takes a plain IUnknown, which has to be queried for IExtendPropertySheet2 before it can supply
  // pages.
  [[nodiscard]] virtual HRESULT AddPrimaryPages(IUnknown* snapin, BOOL create_handle, LONG_PTR window, BOOL scope) = 0;
  [[nodiscard]] virtual HRESULT AddExtensionPages() = 0;
  [[nodiscard]] virtual HRESULT Show(LONG_PTR window, int page) = 0;
};

// Initialize comes before the other calls, and Destroy is the place to let go of the console
// pointer received there.
class IComponent : public IUnknown {
 public:
  [[nodiscard]] virtual HRESULT Initialize(IConsole* console) = 0;
  [[nodiscard]] virtual HRESULT Notify(IDataObject* data, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) = 0;
  [[nodiscard]] virtual HRESULT Destroy(MMC_COOKIE cookie) = 0;
  [[nodiscard]] virtual HRESULT QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, IDataObject** out) = 0;
  // The view text is how a node chooses a taskpad: it names a template and a group. The text
  // passes to the console as task memory.
  [[nodiscard]] virtual HRESULT GetResultViewType(MMC_COOKIE cookie, LPOLESTR* view, LONG* options) = 0;
  [[nodiscard]] virtual HRESULT GetDisplayInfo(RESULTDATAITEM* item) = 0;
  // Two data objects can describe the same node and still be different pointers, so sameness is
  // asked of the snap-in: S_OK for the same node, S_FALSE for different ones.
  [[nodiscard]] virtual HRESULT CompareObjects(IDataObject* a, IDataObject* b) = 0;
};

class IComponentData : public IUnknown {
 public:
  // `console` answers IConsole and IConsoleNameSpace.
  [[nodiscard]] virtual HRESULT Initialize(IUnknown* console) = 0;
  [[nodiscard]] virtual HRESULT CreateComponent(IComponent** out) = 0;
  [[nodiscard]] virtual HRESULT Notify(IDataObject* data, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) = 0;
  // Console and snap-in can hold references to each other, a cycle that counting alone never ends.
  // Release the interfaces kept from Initialize here.
  [[nodiscard]] virtual HRESULT Destroy() = 0;
  [[nodiscard]] virtual HRESULT QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, IDataObject** out) = 0;
  [[nodiscard]] virtual HRESULT GetDisplayInfo(SCOPEDATAITEM* item) = 0;
  [[nodiscard]] virtual HRESULT CompareObjects(IDataObject* a, IDataObject* b) = 0;
};

class IExtendContextMenu : public IUnknown {
 public:
  // insertion_allowed is a pointer so that an extension can read the permitted sections and also
  // clear bits for later ones.
  [[nodiscard]] virtual HRESULT AddMenuItems(IDataObject* data, IContextMenuCallback* callback,
                                             LONG* insertion_allowed) = 0;
  [[nodiscard]] virtual HRESULT Command(LONG command_id, IDataObject* data) = 0;
};

class IExtendPropertySheet2 : public IUnknown {
 public:
  // Once a page is passed to AddPage it belongs to the sheet, even on failure, so the snap-in must
  // not delete it afterwards.
  [[nodiscard]] virtual HRESULT CreatePropertyPages(IPropertySheetCallback* callback, LONG_PTR handle,
                                                    IDataObject* data) = 0;
  [[nodiscard]] virtual HRESULT QueryPagesFor(IDataObject* data) = 0;
  [[nodiscard]] virtual HRESULT GetWatermarks(IDataObject* data, HBITMAP* watermark, HBITMAP* header,
                                              BOOL* stretch) = 0;
};

class IEnumTASK : public IUnknown {
 public:
  // Follows the COM enumerator convention: with three tasks and a count of 2, the first call
  // fetches 2 and returns S_OK, the second fetches 1 and returns S_FALSE.
  [[nodiscard]] virtual HRESULT Next(ULONG count, MMC_TASK* tasks, ULONG* fetched) = 0;
  [[nodiscard]] virtual HRESULT Skip(ULONG count) = 0;
  [[nodiscard]] virtual HRESULT Reset() = 0;
  // The copy keeps its own position, starting from the current one.
  [[nodiscard]] virtual HRESULT Clone(IEnumTASK** out) = 0;
};

class IExtendTaskPad : public IUnknown {
 public:
  [[nodiscard]] virtual HRESULT TaskNotify(IDataObject* data, LPARAM arg, LPARAM param) = 0;
  [[nodiscard]] virtual HRESULT EnumTasks(IDataObject* data, LPOLESTR group, IEnumTASK** out) = 0;
  [[nodiscard]] virtual HRESULT GetTitle(LPOLESTR group, LPOLESTR* title) = 0;
  [[nodiscard]] virtual HRESULT GetDescriptiveText(LPOLESTR group, LPOLESTR* text) = 0;
  [[nodiscard]] virtual HRESULT GetBackground(LPOLESTR group, MMC_TASK_DISPLAY_OBJECT* background) = 0;
  [[nodiscard]] virtual HRESULT GetListPadInfo(LPOLESTR group, MMC_LISTPAD_INFO* info) = 0;
};

class ISnapinHelp2 : public IUnknown {
 public:
  [[nodiscard]] virtual HRESULT GetHelpTopic(LPOLESTR* path) = 0;
  [[nodiscard]] virtual HRESULT GetLinkedTopics(LPOLESTR* paths) = 0;
};

// No call here receives a console or a data object, so the answers must not depend on an
// initialized snap-in instance.
class ISnapinAbout : public IUnknown {
 public:
  [[nodiscard]] virtual HRESULT GetSnapinDescription(LPOLESTR* text) = 0;
  [[nodiscard]] virtual HRESULT GetProvider(LPOLESTR* text) = 0;
  [[nodiscard]] virtual HRESULT GetSnapinVersion(LPOLESTR* text) = 0;
  [[nodiscard]] virtual HRESULT GetSnapinImage(HICON* icon) = 0;
  [[nodiscard]] virtual HRESULT GetStaticFolderImage(HBITMAP* small_image, HBITMAP* small_open, HBITMAP* large_image,
                                       COLORREF* mask) = 0;
};
