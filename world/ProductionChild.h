#pragma once

#include "math/Matrix.h"

#include <array>
#include <complex>

class Symbol;

// One placed child of a production. The inverse and the characteristic roots are derived from
// the matrix once, here, because the explorer reads them for every instance of every frame.
struct ProductionChild {
    ProductionChild(const Matrix<4, 4, 0>& matrix, Symbol* symbol);

    Symbol* symbol;
    // Maps the child's unit cube into the parent's space.
    Matrix<4, 4, 0> matrix;
    Matrix<4, 4, 0> inverse;
    std::array<std::complex<double>, 3> characteristicRoots;
};
