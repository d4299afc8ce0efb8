#pragma once
// Calls into code the engine does not own (a publisher's support library) and catches the
// Windows exceptions raised there: access violations, RaiseException, division by zero.
//
// The handler is registered in the thread's chain of exception frames (%fs:0) around the call,
// not as a vectored handler: frames that the called code registers itself lie nearer the fault
// and see its exceptions first, so an exception it raises and handles itself never reaches us.
// i686 only.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace vantrell {

// What the exception record said.
struct Fault {
  uint32_t Code = 0;
  const void* Address = nullptr;
  uint32_t ParameterCount = 0;
  uintptr_t Parameters[2] = {};
};

// Calls `function(context)`. True when it returned; false when a Windows exception left it, with
// `fault` filled in. Either way the thread's floating-point modes (the x87 control word and the
// SSE control and status word) are as they were before the call. The frames the called code left behind are unwound (their termination
// handlers run) before this returns. C++ exceptions must not leave `function`.
bool CallGuarded(void (*function)(void*), void* context, Fault& fault);

// The same for any callable.
template <class F>
bool CallGuarded(F&& callable, Fault& fault) {
  using Callable = std::remove_reference_t<F>;
  return CallGuarded([](void* context) { (*static_cast<Callable*>(context))(); },
                     const_cast<void*>(static_cast<const void*>(std::addressof(callable))), fault);
}

// A text for the user: "Access violation at address 1000123A in module 'support.dll'. Write of
// address 00000000", "Division by zero at address ...", "External exception E0000001 at ...".
// Names the module that holds the address while it is still loaded.
std::string FaultMessage(const Fault& fault);

}  // namespace vantrell
