/* Solves (1 or 2) and (not 1) through the installed library: exits 0 if
 * the answer is the one model, 1 otherwise. */
#include <ipasir.h>

int main(void) {
    void* s = ipasir_init();
    ipasir_add(s, 1);
    ipasir_add(s, 2);
    ipasir_add(s, 0);
    ipasir_add(s, -1);
    ipasir_add(s, 0);
    const int ok = ipasir_solve(s) == 10 && ipasir_val(s, 1) == -1 && ipasir_val(s, 2) == 2;
    ipasir_release(s);
    return ok ? 0 : 1;
}
