	.section .startup, "ax"
	.globl startup
startup:
	j boot_kernel
	nop
