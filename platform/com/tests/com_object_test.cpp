/*
 * Tests the shared IUnknown implementation through Pair, an object with two interfaces that
 * reports its own destruction. The tests follow the pointer, result code and reference count that
 * QueryInterface gives, the null out pointer, the deleting Release, and counting from several
 * threads. The object deletes itself, so the destruction counter lives in the test, where it can
 * still be read after the last Release.
 */
#include "platform/com/com_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr IID IID_IFirst = qvnx::com::GuidLiteral("{6B1F0C10-3A52-4C7E-9D11-0A1B2C3D4E01}");
constexpr IID IID_ISecond = qvnx::com::GuidLiteral("{6B1F0C10-3A52-4C7E-9D11-0A1B2C3D4E02}");
// A well-formed id that Pair does not list, for the refusals.
constexpr IID IID_INeither = qvnx::com::GuidLiteral("{6B1F0C10-3A52-4C7E-9D11-0A1B2C3D4E03}");

// IFirst and ISecond each bring their own IUnknown base, so a Pair holds two of them and a cast to
// IUnknown has to say which way it goes.
class IFirst : public IUnknown {
 public:
  virtual int First() = 0;
};

class ISecond : public IUnknown {
 public:
  virtual int Second() = 0;
};

// The answer to a null out pointer is a parameter, so that one class can test both contracts.
template <HRESULT NullOut>
class Pair final : public qvnx::com::Object<NullOut, qvnx::com::Implements<IFirst, IID_IFirst>,
                                            qvnx::com::Implements<ISecond, IID_ISecond>> {
 public:
  Pair(uint32_t initial, std::atomic<int>& deleted) : Pair::Object(initial), deleted_(deleted) {}
  int First() override { return 1; }
  int Second() override { return 2; }

 private:
  // Private, so a Pair on the stack or a direct delete does not compile; Release reaches it
  // through the virtual destructor of the base.
  ~Pair() override { ++deleted_; }
  std::atomic<int>& deleted_;
};

using Tested = Pair<E_POINTER>;

TEST(ComObject, AnswersEachListedInterfaceAndNothingElse) {
  std::atomic<int> deleted{0};
  auto* object = new Tested(1, deleted);
  void* const first = static_cast<IFirst*>(object);
  void* const second = static_cast<ISecond*>(object);
  // The interfaces lie at different addresses, so QueryInterface has to adjust the pointer for
  // each and cannot return one address for both.
  ASSERT_NE(first, second);
  struct Case {
    const IID* iid;
    HRESULT hr;
    void* pointer;
  };
  const Case cases[] = {{&IID_IUnknown, S_OK, first},
                        {&IID_IFirst, S_OK, first},
                        {&IID_ISecond, S_OK, second},
                        {&IID_INeither, E_NOINTERFACE, nullptr},
                        {&IID_IClassFactory, E_NOINTERFACE, nullptr}};
  // The count the test expects: the maker's reference plus one for each S_OK, which makes 4 after
  // the loop.
  uint32_t refs = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(qvnx::com::GuidToString(*c.iid));
    void* out = &refs;  // anything but the answer
    EXPECT_EQ(object->QueryInterface(*c.iid, &out), c.hr);
    EXPECT_EQ(out, c.pointer);
    if (c.hr == S_OK) ++refs;
    // AddRef and Release return the new count, so this pair reads it and leaves it unchanged.
    EXPECT_EQ(object->AddRef(), refs + 1) << "only an answer adds a reference";
    EXPECT_EQ(object->Release(), refs);
  }
  EXPECT_EQ(static_cast<ISecond*>(object)->Second(), 2);
  // Every reference handed out is released through the interface it came as; the last one deletes.
  while (refs > 1) {
    // Both interfaces share one count, so releasing through ISecond takes it from 4 down to 1.
    EXPECT_EQ(static_cast<ISecond*>(object)->Release(), --refs);
  }
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(static_cast<ISecond*>(object)->Release(), 0u);
  EXPECT_EQ(deleted, 1);
}

TEST(ComObject, NullOutAnswersTheObjectsOwnCode) {
  std::atomic<int> deleted{0};
  auto* pointer_object = new Pair<E_POINTER>(1, deleted);
  auto* fail_object = new Pair<E_FAIL>(1, deleted);
  // Listed and unlisted ids get the same code, because the null test comes before the look-up.
  for (const IID* iid : {&IID_IUnknown, &IID_ISecond, &IID_INeither}) {
    EXPECT_EQ(pointer_object->QueryInterface(*iid, nullptr), E_POINTER);
    EXPECT_EQ(fail_object->QueryInterface(*iid, nullptr), E_FAIL);
  }
  EXPECT_EQ(pointer_object->Release(), 0u) << "a refused call adds no reference";
  EXPECT_EQ(fail_object->Release(), 0u);
  EXPECT_EQ(deleted, 2);
}

TEST(ComObject, LastReleaseDeletesOnce) {
  std::atomic<int> deleted{0};
  auto* object = new Tested(1, deleted);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(deleted, 1);

  // Nothing may call Release before a reference is taken: from 0 the count would wrap to
  // 0xFFFFFFFF and the object would not be deleted.
  auto* unowned = new Tested(0, deleted);
  IUnknown* taken = nullptr;
  ASSERT_EQ(unowned->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&taken)), S_OK)
      << "an object made at 0 is owned by its first reference";
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(taken->Release(), 0u);
  EXPECT_EQ(deleted, 2);
}

TEST(ComObject, CountsFromManyThreads) {
  std::atomic<int> deleted{0};
  auto* object = new Tested(1, deleted);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([object, t] {
      // Even threads go through IFirst and odd ones through ISecond, to show that both reach the
      // same count.
      IUnknown* as = t % 2 == 0 ? static_cast<IUnknown*>(static_cast<IFirst*>(object))
                                : static_cast<IUnknown*>(static_cast<ISecond*>(object));
      // The maker's reference keeps the count at 1 or more, so no Release in a thread can delete
      // the object. A lost update would show in the final Release, which must return 0.
      for (int i = 0; i < 10000; ++i) {
        as->AddRef();
        as->Release();
      }
    });
  }
  // The threads must have ended before the last reference goes, since they use the object through
  // a plain pointer.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(deleted, 1);
}

}  // namespace
