/* uint32_t MeasureCall(uint32_t address, const uint32_t* words, uint32_t count,
                        uint64_t* result), cdecl: pushes the words (words[0] lowest), calls,
   stores EDX:EAX and returns how many bytes the callee removed from the stack. */
        .text
        .globl  _MeasureCall
        .def    _MeasureCall; .scl 2; .type 32; .endef
_MeasureCall:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %esi
        pushl   %edi
        pushl   %ebx
        movl    12(%ebp), %esi
        movl    16(%ebp), %ecx
1:      testl   %ecx, %ecx
        jz      2f
        pushl   -4(%esi,%ecx,4)
        decl    %ecx
        jmp     1b
2:      movl    %esp, %edi
        call    *8(%ebp)
        movl    20(%ebp), %ecx
        movl    %eax, (%ecx)
        movl    %edx, 4(%ecx)
        movl    %esp, %eax
        subl    %edi, %eax
        leal    -12(%ebp), %esp
        popl    %ebx
        popl    %edi
        popl    %esi
        popl    %ebp
        ret
