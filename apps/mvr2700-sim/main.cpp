// Placeholder until the simulator lands.
#include <cstdio>
int main() { std::puts("mvr2700-sim: not built yet"); return 0; }
