#pragma once
// The base of every node of the snap-in: the node operations, numbered 0 to 23 (11, which nothing called,
// is gone), with their default answers (S_FALSE: not handled). The console objects find the node behind a call and delegate to it.
//
// A node's cookie is its id in the table of live nodes (never its address): the id is what goes to the
// console, into task group texts and into data objects, and FromCookie finds the node only while it
// lives. Texts from operations 2 and 3 are kept by the node and valid until its next call of that
// operation; texts of operations 20 and 21 are new task memory for the console to free.

#include <cstdint>

#include "platform/console/mmc.h"

namespace qvnxadmin {

class CDelegationBase {
 public:
  CDelegationBase();
  CDelegationBase(const CDelegationBase&) = delete;
  CDelegationBase& operator=(const CDelegationBase&) = delete;

  virtual ~CDelegationBase();                                 // 0
  virtual void OnPropertyChange() {}                          // 1
  virtual const char* GetDisplayName(int column) = 0;         // 2
  virtual const char* GetAdminText(int kind) = 0;             // 3: 0 machine, 1 instance, 2 service
  virtual GUID GetNodeType() { return GUID_NULL; }            // 4
  virtual MMC_COOKIE GetCookie() { return cookie_; }          // 5
  virtual int GetBitmapIndex() = 0;                           // 6
  [[nodiscard]] virtual HRESULT GetResultViewType(LPOLESTR* view, LONG* options);                       // 7
  [[nodiscard]] virtual HRESULT OnExpand(IConsoleNameSpace* name_space, IConsole* console, HSCOPEITEM parent);  // 8
  [[nodiscard]] virtual HRESULT OnShow(IConsole* console, BOOL selecting, HSCOPEITEM item);            // 9
  [[nodiscard]] virtual HRESULT OnAddImages(IImageList* images, HSCOPEITEM item);                      // 10
  [[nodiscard]] virtual HRESULT OnAddMenuItems(IContextMenuCallback* menu, LONG* insertion_allowed);   // 12
  [[nodiscard]] virtual HRESULT OnMenuCommand(IConsole* console, LONG command_id);                     // 13
  [[nodiscard]] virtual HRESULT OnSelect(IConsole* console, BOOL scope, BOOL select);                  // 14
  [[nodiscard]] virtual HRESULT CreatePropertyPages(IPropertySheetCallback* sheet, LONG_PTR handle, IDataObject* data);  // 15
  [[nodiscard]] virtual HRESULT HasPropertyPages();                                                    // 16
  [[nodiscard]] virtual HRESULT OnListpad(IConsole* console, BOOL attaching);                          // 17
  [[nodiscard]] virtual HRESULT TaskNotify(IConsole* console, LPARAM arg, LPARAM param);               // 18
  // The node's tasks for a group: a new array of `*count` tasks (whose texts are task memory) that the
  // caller owns, or null for none.
  virtual MMC_TASK* GetTasks(LPOLESTR group, LONG* count);                               // 19
  [[nodiscard]] virtual HRESULT GetTaskpadTitle(LPOLESTR* title);                                      // 20
  [[nodiscard]] virtual HRESULT GetTaskpadDescription(LPOLESTR* text);                                 // 21
  [[nodiscard]] virtual HRESULT GetTaskpadBackground(MMC_TASK_DISPLAY_OBJECT* background);             // 22
  [[nodiscard]] virtual HRESULT GetListpadInfo(MMC_LISTPAD_INFO* info);                                // 23

  // The live node of a cookie, or null.
  static CDelegationBase* FromCookie(MMC_COOKIE cookie);

 private:
  MMC_COOKIE cookie_;
};

}  // namespace qvnxadmin
