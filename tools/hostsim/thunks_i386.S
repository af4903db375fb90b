/* Thunks of the host's operations; see thunks.h. */
#include "tools/hostsim/thunks.h"

        .text
        .globl  _KestraveHostThunks
        .def    _KestraveHostThunks; .scl 2; .type 32; .endef
        .balign KESTRAVE_HOST_THUNK_SIZE
_KestraveHostThunks:
        .set    slot, 0
        .rept   KESTRAVE_HOST_THUNK_COUNT
        .balign KESTRAVE_HOST_THUNK_SIZE
        movl    $slot, %eax
        jmp     common
        .set    slot, slot + 1
        .endr

/* The frame: [ebp+8] the key (first argument), [ebp+4] the caller's return address,
   [ebp-12..-1] the DispatchResult. On return the caller's arguments are removed: the return
   address and the saved EBP are moved up by popBytes first. */
common:
        pushl   %ebp
        movl    %esp, %ebp
        subl    $12, %esp
        leal    -12(%ebp), %ecx
        pushl   %ecx                    /* result */
        leal    8(%ebp), %ecx
        pushl   %ecx                    /* words */
        pushl   %eax                    /* slot */
        call    _KestraveHostDispatch
        movl    -4(%ebp), %ecx          /* popBytes */
        movl    4(%ebp), %edx           /* return address */
        movl    (%ebp), %eax            /* caller's EBP */
        movl    %edx, 4(%ebp,%ecx)
        movl    %eax, (%ebp,%ecx)
        movl    -12(%ebp), %eax
        movl    -8(%ebp), %edx
        leal    (%ebp,%ecx), %esp
        popl    %ebp
        ret
