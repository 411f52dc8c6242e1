// Raises one allocation-failure report through the shared library and says
// on standard output what it caught. The debug-channel strings are checked
// by the script that runs it.
#include <Dravik3DLL.h>

#include <cstdio>
#include <new>

int main()
{
    double sample[1] = {1.0};
    double a = 0, b = 0, r = 0, unused = 0;
    try {
        Quorvel::Dravik3MathFuncs::fitDistribution(sample, -1, 2, &a, &b, &r, 1, &unused);
    } catch (const std::bad_alloc& e) {
        std::printf("caught bad_alloc: %s\n", e.what());
        return 0;
    }
    std::printf("nothing caught\n");
    return 1;
}
