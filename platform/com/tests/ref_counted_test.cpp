/*
 * Checks the counts that AddRef and Release return and that the object is destroyed once, when the
 * count falls to zero. The destructor of a small test object raises a counter owned by the test,
 * so deletion is observed without touching freed memory.
 */
#include "platform/com/ref_counted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class Counted final : public qvnx::com::RefCounted<IUnknown> {
 public:
  Counted(uint32_t initial, std::atomic<int>& deleted) : RefCounted(initial), deleted_(deleted) {}
  HRESULT QueryInterface(const IID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }

 private:
  // Private, so the object can't live on the stack or be deleted directly; Release has to end it.
  ~Counted() override { ++deleted_; }
  std::atomic<int>& deleted_;
};

TEST(RefCounted, LastReleaseDeletesOnce) {
  std::atomic<int> deleted{0};
  auto* object = new Counted(1, deleted);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(deleted, 1);

  auto* unowned = new Counted(0, deleted);
  EXPECT_EQ(unowned->AddRef(), 1u) << "an object made at 0 is owned by its first reference";
  EXPECT_EQ(unowned->Release(), 0u);
  EXPECT_EQ(deleted, 2);
}

TEST(RefCounted, CountsFromManyThreads) {
  std::atomic<int> deleted{0};
  auto* object = new Counted(1, deleted);
  std::vector<std::thread> threads;
  // The creator's reference is kept throughout, so the balanced pairs of the four threads never
  // bring the count to zero, and after the joins one reference is left.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([object] {
      for (int i = 0; i < 10000; ++i) {
        object->AddRef();
        object->Release();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(deleted, 1);
}

}  // namespace
