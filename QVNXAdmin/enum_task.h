#pragma once
// The task enumerator (CEnumTASK): hands a node's taskpad tasks to the console, at most one per Next.
// It owns the task array and the texts in it; Next hands out copies of the texts (new task memory
// the console frees), so a Reset and a second pass never give the console a text it already freed.

#include "QVNXAdmin/module.h"
#include "platform/com/com_object.h"
#include "platform/console/mmc.h"

namespace qvnxadmin {

// Made with no reference: the first QueryInterface takes it. E_FAIL without an out pointer.
class CEnumTASK : public qvnx::com::Object<E_FAIL, qvnx::com::Implements<IEnumTASK, IID_IEnumTASK>>,
                  private ObjectCounted {
 public:
  // Takes the array (new[]) of `count` tasks.
  CEnumTASK(MMC_TASK* tasks, ULONG count);

  HRESULT Next(ULONG count, MMC_TASK* tasks, ULONG* fetched) override;
  HRESULT Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT Reset() override;
  HRESULT Clone(IEnumTASK**) override { return E_NOTIMPL; }

 private:
  ~CEnumTASK() override;
  MMC_TASK* tasks_;
  ULONG count_;
  ULONG position_ = 0;
};

// Frees the texts of one task (task memory).
void FreeTaskTexts(MMC_TASK& task);

}  // namespace qvnxadmin
