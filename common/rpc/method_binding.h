#pragma once
// How the method table (interface_table.h) is made from the interfaces' member functions, so that what
// the stubs and proxies do with a method's values follows from the function's own type:
//
//   const std::string&  an in-text       std::string*  an out-text
//   int32_t / int       an in-long       int32_t*      an out-long
//
// in-values come before out-values (checked when the entry is made). Binding<&IClient::SendMessage>
// gives the entry's kinds, its invoker (value list in, the call, value list out) and the client's side
// (Forward: the arguments into a value list, the answer's values into the out-arguments).

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "common/rpc/interface_table.h"

namespace qvnx::rpc_binding {

template <typename T>
struct ParamOf;
template <>
struct ParamOf<const std::string&> {
  static constexpr bool kOut = false;
  static constexpr ParamKind kKind = ParamKind::kText;
  using Held = std::string;
};
template <>
struct ParamOf<int32_t> {
  static constexpr bool kOut = false;
  static constexpr ParamKind kKind = ParamKind::kLong;
  using Held = int32_t;
};
template <>
struct ParamOf<std::string*> {
  static constexpr bool kOut = true;
  static constexpr ParamKind kKind = ParamKind::kText;
  using Held = std::string;
};
template <>
struct ParamOf<int32_t*> {
  static constexpr bool kOut = true;
  static constexpr ParamKind kKind = ParamKind::kLong;
  using Held = int32_t;
};

template <auto Fn>
struct Binding;

template <typename I, typename... A, HRESULT (I::*Fn)(A...)>
struct Binding<Fn> {
  static constexpr size_t kArity = sizeof...(A);
  static constexpr size_t kIns = (size_t{0} + ... + (ParamOf<A>::kOut ? 0 : 1));

  static constexpr bool InsComeFirst() {
    constexpr bool out[] = {ParamOf<A>::kOut..., false};
    for (size_t i = 0; i < kIns; ++i) {
      if (out[i]) return false;
    }
    return true;
  }
  static_assert(InsComeFirst(), "the in-values of a method come before its out-values");

  // The table's invoker (MethodInfo::invoke).
  [[nodiscard]] static HRESULT Invoke(void* object, const qvnx::rpc::Values& in, qvnx::rpc::Values& out) {
    return InvokeWith(static_cast<I*>(object), in, out, std::index_sequence_for<A...>{});
  }

  // The client's side: `call(method, in, out)` carries the call (the in-values as the entry describes
  // them) and gives the result; on S_OK its out-values are written through the out-arguments that are
  // not null.
  template <typename Call>
  [[nodiscard]] static HRESULT Forward(Call&& call, A... args) {
    const MethodInfo* method = FindMethodByInvoker(&Invoke);
    qvnx::rpc::Values in;
    in.reserve(kIns);
    (AddIn<A>(in, args), ...);
    qvnx::rpc::Values out;
    HRESULT hr = call(*method, in, out);
    if (hr == S_OK) WriteOut(out, std::index_sequence_for<A...>{}, args...);
    return hr;
  }

  static void AddParams(MethodInfo& entry, const char* const* names) {
    size_t i = 0;
    ((ParamOf<A>::kOut ? entry.out : entry.in).push_back({names[i++], ParamOf<A>::kKind}), ...);
  }

 private:
  template <size_t... k>
  [[nodiscard]] static HRESULT InvokeWith(I* object, const qvnx::rpc::Values& in, qvnx::rpc::Values& out,
                            std::index_sequence<k...>) {
    (void)in;  // a method without parameters reads none
    std::tuple<typename ParamOf<A>::Held...> held;
    (Load<A>(std::get<k>(held), in, k), ...);
    HRESULT hr = (object->*Fn)(Pass<A>(std::get<k>(held))...);
    out.clear();
    if (hr == S_OK) (Store<A>(std::get<k>(held), out), ...);
    return hr;
  }

  template <typename T, typename Held>
  static void Load(Held& held, const qvnx::rpc::Values& in, size_t k) {
    if constexpr (!ParamOf<T>::kOut) held = std::get<Held>(in[k]);
  }
  template <typename T, typename Held>
  static T Pass(Held& held) {
    if constexpr (ParamOf<T>::kOut) {
      return &held;
    } else {
      return held;
    }
  }
  template <typename T, typename Held>
  static void Store(const Held& held, qvnx::rpc::Values& out) {
    if constexpr (ParamOf<T>::kOut) out.emplace_back(held);
  }

  template <typename T>
  static void AddIn(qvnx::rpc::Values& in, T arg) {
    if constexpr (!ParamOf<T>::kOut) in.emplace_back(typename ParamOf<T>::Held(arg));
  }
  template <size_t... k>
  static void WriteOut(const qvnx::rpc::Values& out, std::index_sequence<k...>, A... args) {
    (WriteOne<A>(out, k, args), ...);
  }
  template <typename T>
  static void WriteOne(const qvnx::rpc::Values& out, size_t k, T arg) {
    if constexpr (ParamOf<T>::kOut) {
      if (arg != nullptr) *arg = std::get<typename ParamOf<T>::Held>(out[k - kIns]);
    }
  }
};

// A table entry: the method's name and the names of all its parameters in order.
template <auto Fn, size_t N>
MethodInfo Bind(const char* name, const char* const (&names)[N]) {
  static_assert(N == Binding<Fn>::kArity, "one name for each parameter of the method");
  MethodInfo entry{name, {}, {}, &Binding<Fn>::Invoke};
  Binding<Fn>::AddParams(entry, names);
  return entry;
}
template <auto Fn>
MethodInfo Bind(const char* name) {
  static_assert(Binding<Fn>::kArity == 0, "one name for each parameter of the method");
  return MethodInfo{name, {}, {}, &Binding<Fn>::Invoke};
}

}  // namespace qvnx::rpc_binding
