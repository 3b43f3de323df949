#pragma once

#include <exception>
#include <string>

// A fatal set-up error of the explorer core.
class GeneralException : public std::exception {
public:
    explicit GeneralException(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// Bad content in an OBJ or MTL file; `line` counts from 1, comments and empty lines included.
class ParseException : public std::exception {
public:
    ParseException(int line, std::string message) : line(line), message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }
    int Line() const { return line; }

private:
    int line;
    std::string message;
};

// Thrown by value when an allocator cannot place a block; carries nothing.
class OutOfMemory {};
