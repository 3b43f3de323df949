/*
 * Builds a child with its inverse and characteristic roots computed from the same matrix;
 * assigning `matrix` alone later would leave them stale.
 */
#include "world/ProductionChild.h"

ProductionChild::ProductionChild(const Matrix<4, 4, 0>& matrix, Symbol* symbol)
    : symbol(symbol),
      matrix(matrix),
      inverse(Inverse(matrix)),
      characteristicRoots(CharacteristicRoots(matrix)) {}
