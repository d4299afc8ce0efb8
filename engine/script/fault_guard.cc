#include "engine/script/fault_guard.h"

#include <windows.h>

#if !defined(__i386__)
#error "The exception frames of fault_guard.cc are those of 32-bit x86 Windows."
#endif

namespace vantrell {
namespace {

// Begins with the layout of the system's EXCEPTION_REGISTRATION_RECORD: the next frame and the
// handler. The rest is ours: where to land, and where to put what happened.
struct GuardFrame {
  GuardFrame* next;
  void* handler;
  void* landing[5];  // __builtin_setjmp buffer
  Fault* fault;
};

// Unwinds the frames above `frame`. RtlUnwind does not keep ebx, esi, edi and ebp on every
// Windows version, whatever its calling convention says, so they are saved around it here.
__attribute__((noinline)) void UnwindTo(GuardFrame* frame, EXCEPTION_RECORD* record) {
  void* target = frame;
  void* unwind = reinterpret_cast<void*>(&RtlUnwind);
  asm volatile(
      "pushl %%ebx\n\t"
      "pushl %%esi\n\t"
      "pushl %%edi\n\t"
      "pushl %%ebp\n\t"
      "pushl $0\n\t"   // ReturnValue
      "pushl %1\n\t"   // ExceptionRecord
      "pushl $0\n\t"   // TargetIp
      "pushl %0\n\t"   // TargetFrame
      "call *%2\n\t"
      "popl %%ebp\n\t"
      "popl %%edi\n\t"
      "popl %%esi\n\t"
      "popl %%ebx"
      : "+a"(target), "+d"(record), "+c"(unwind)
      :
      : "memory", "cc");
}

extern "C" EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* record, void* establisher,
                                                      CONTEXT*, void*) {
  // The unwinding passes, our own included, only tell the frame it is being left.
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
    return ExceptionContinueSearch;
  auto* frame = static_cast<GuardFrame*>(establisher);
  Fault& fault = *frame->fault;
  fault.Code = record->ExceptionCode;
  fault.Address = record->ExceptionAddress;
  fault.ParameterCount = record->NumberParameters;
  for (DWORD i = 0; i < 2 && i < record->NumberParameters; ++i)
    fault.Parameters[i] = record->ExceptionInformation[i];
  UnwindTo(frame, record);
  __builtin_longjmp(frame->landing, 1);
}

GuardFrame* CurrentFrame() {
  GuardFrame* frame;
  asm volatile("movl %%fs:0, %0" : "=r"(frame));
  return frame;
}

void SetCurrentFrame(GuardFrame* frame) { asm volatile("movl %0, %%fs:0" : : "r"(frame) : "memory"); }

// Eight upper-case hexadecimal digits (no printf: its floating-point code is large).
std::string Hex(uintptr_t value) {
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[i] = "0123456789ABCDEF"[value & 15];
  return text;
}

// The file name of the module that holds `address`, or empty.
std::string ModuleName(const void* address) {
  MEMORY_BASIC_INFORMATION memory;
  if (!VirtualQuery(address, &memory, sizeof memory) || !memory.AllocationBase) return "";
  char path[MAX_PATH + 1] = {};
  const DWORD length =
      GetModuleFileNameA(static_cast<HMODULE>(memory.AllocationBase), path, sizeof path);
  if (length == 0 || length >= sizeof path) return "";
  const std::string full(path, length);
  return full.substr(full.rfind('\\') + 1);
}

const char* KindOf(uint32_t code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "Access violation";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "Division by zero";
    case EXCEPTION_INT_OVERFLOW: return "Integer overflow";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "Floating point division by zero";
    case EXCEPTION_FLT_INVALID_OPERATION: return "Invalid floating point operation";
    case EXCEPTION_FLT_OVERFLOW: return "Floating point overflow";
    case EXCEPTION_FLT_UNDERFLOW: return "Floating point underflow";
    case EXCEPTION_STACK_OVERFLOW: return "Stack overflow";
    case EXCEPTION_PRIV_INSTRUCTION: return "Privileged instruction";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "Illegal instruction";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "Range check error";
    default: return nullptr;
  }
}

// The floating-point modes of the thread: the x87 control word (exception masks, precision,
// rounding) and the SSE control and status word. Code we call may change them and not put them
// back; an exception it unmasked would then strike in our own arithmetic later.
struct FloatingPointModes {
  uint16_t X87Control;
  uint32_t SseControl;
};

FloatingPointModes SaveFloatingPointModes() {
  FloatingPointModes modes;
  asm volatile("fnstcw %0" : "=m"(modes.X87Control));
  asm volatile("stmxcsr %0" : "=m"(modes.SseControl));
  return modes;
}

void RestoreFloatingPointModes(const FloatingPointModes& modes) {
  // Pending x87 exceptions are cleared first, or the next floating-point instruction would raise them.
  asm volatile("fnclex\n\tfldcw %0" : : "m"(modes.X87Control) : "memory");
  asm volatile("ldmxcsr %0" : : "m"(modes.SseControl) : "memory");
}

// Restores the modes on every way out of the call.
class FloatingPointModesGuard {
 public:
  FloatingPointModesGuard() : saved_(SaveFloatingPointModes()) {}
  ~FloatingPointModesGuard() { RestoreFloatingPointModes(saved_); }
  FloatingPointModesGuard(const FloatingPointModesGuard&) = delete;
  FloatingPointModesGuard& operator=(const FloatingPointModesGuard&) = delete;

 private:
  FloatingPointModes saved_;
};

}  // namespace

__attribute__((noinline)) bool CallGuarded(void (*function)(void*), void* context, Fault& fault) {
  const FloatingPointModesGuard modes;
  GuardFrame frame;
  frame.next = CurrentFrame();
  frame.handler = reinterpret_cast<void*>(&GuardHandler);
  frame.fault = &fault;
  if (__builtin_setjmp(frame.landing) == 0) {
    SetCurrentFrame(&frame);
    function(context);
    SetCurrentFrame(frame.next);
    return true;
  }
  // Landed from the handler: the unwinding made our frame the newest; take it out.
  SetCurrentFrame(frame.next);
  return false;
}

std::string FaultMessage(const Fault& fault) {
  const char* kind = KindOf(fault.Code);
  std::string text = kind ? kind : "External exception " + Hex(fault.Code);
  text += " at address " + Hex(reinterpret_cast<uintptr_t>(fault.Address));
  const std::string module = ModuleName(fault.Address);
  if (!module.empty()) text += " in module '" + module + "'";
  if (fault.Code == EXCEPTION_ACCESS_VIOLATION && fault.ParameterCount >= 2) {
    const char* access = fault.Parameters[0] == 0 ? "Read" : fault.Parameters[0] == 8 ? "Execution" : "Write";
    text += std::string(". ") + access + " of address " + Hex(fault.Parameters[1]);
  }
  return text;
}

}  // namespace vantrell
