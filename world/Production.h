#pragma once

#include "math/Matrix.h"
#include "world/FadeType.h"
#include "world/ProductionChild.h"

#include <vector>

class Symbol;

// Replaces its left-hand symbol by placed children. A production that is part of a world keeps
// every distinct child symbol's referencing list pointing back at it.
class Production {
public:
    Production(Symbol* lhs, FadeType fade) : lhs(lhs), fade(fade) {}
    Production(const Production&) = delete;
    Production& operator=(const Production&) = delete;

    Symbol* Lhs() const { return lhs; }
    FadeType Fade() const { return fade; }
    void SetFade(FadeType value) { fade = value; }
    const std::vector<ProductionChild>& Children() const { return children; }

    void AddChild(const Matrix<4, 4, 0>& matrix, Symbol* symbol);
    // At `index` (at most the child count); the children from there on move up by one.
    void InsertChild(int index, const Matrix<4, 4, 0>& matrix, Symbol* symbol);
    // Indices must be below the child count.
    void SetChildMatrix(int index, const Matrix<4, 4, 0>& matrix);
    void RemoveChild(int index);

    bool UsesSymbol(const Symbol* symbol) const;

private:
    Symbol* lhs;
    FadeType fade;
    std::vector<ProductionChild> children;
};
