/* An empty C program: the start and end of a process with libc alone, the
 * other side of empty_qt_program.cpp. */
int main(void) { return 0; }
