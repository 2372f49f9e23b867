// Calls an export the way a host's compiler does for __stdcall, and measures what it did to the
// stack: the words are pushed right to left, and the answer says how many bytes the callee
// removed before it returned. The callee-saved registers are kept across the call, so a callee
// that broke them shows up as a wrong byte count or a crash here rather than somewhere later.
// The routine is defined here: include this header in one source file of a program.
#pragma once

#include <cstdint>

extern "C" std::int32_t __cdecl stackCall(const void* function, const std::uint32_t* words,
                                          std::uint32_t count, std::int32_t* answer);

// ESP is saved in EDI and the stack after the pushes in EBX; both are callee-saved.
asm(R"(
    .text
    .globl _stackCall
_stackCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl %esp, %edi
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl %esp, %ebx
    call *8(%ebp)
    movl 20(%ebp), %ecx
    movl %eax, (%ecx)
    movl %esp, %eax
    subl %ebx, %eax
    movl %edi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
