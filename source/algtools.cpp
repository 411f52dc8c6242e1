// In-place sorting and the placeholder operations.
#include "Dravik3DLL.h"

#include <algorithm>
#include <cmath>

namespace Quorvel {

void AlgTools::Sort_Int(int* const a, int n)
{
    if (n <= 1)
        return;
    std::sort(a, a + n);
}

void AlgTools::Sort_Double(double* const a, int n)
{
    if (n <= 1)
        return;
    // '<' is no strict weak order once NaN is present, and std::sort may then
    // run past the range. Move the NaNs to the end first and sort the rest.
    double* numbers_end = std::partition(a, a + n, [](double x) { return !std::isnan(x); });
    std::sort(a, numbers_end);
}

void Dravik3Core::ShipSpare(int)
{
}

void Dravik3Util::sortdblArray(int)
{
}

} // namespace Quorvel
