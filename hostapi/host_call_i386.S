/* uint64_t KestraveCallHost(uint32_t address, const uint32_t* words, uint32_t count), cdecl. */
        .text
        .globl  _KestraveCallHost
        .def    _KestraveCallHost; .scl 2; .type 32; .endef
_KestraveCallHost:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %esi
        pushl   %edi
        pushl   %ebx
        movl    12(%ebp), %esi          /* words */
        movl    16(%ebp), %ecx          /* count */
1:      testl   %ecx, %ecx
        jz      2f
        pushl   -4(%esi,%ecx,4)         /* last word first, so words[0] lies lowest */
        decl    %ecx
        jmp     1b
2:      call    *8(%ebp)
        leal    -12(%ebp), %esp         /* drop whatever the callee left on the stack */
        popl    %ebx
        popl    %edi
        popl    %esi
        popl    %ebp
        ret
