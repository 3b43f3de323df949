#pragma once

#include <exception>
#include <string>
#include <utility>

// The body every exception of the system shares: a message, which is what() says. Each kind
// derives from it under its own name, so callers still catch exactly the kinds they handle.
class MessageException : public std::exception {
public:
    explicit MessageException(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }
    const std::string& Message() const { return message; }

private:
    std::string message;
};

// A message about one line of a text file, counted from 1, comments and empty lines included.
class LineException : public MessageException {
public:
    LineException(int line, std::string message)
        : MessageException(std::move(message)), line(line) {}
    int Line() const { return line; }

private:
    int line;
};

// A fatal set-up error of the explorer core.
class GeneralException : public MessageException {
public:
    using MessageException::MessageException;
};

// Bad content in an OBJ or MTL file.
class ParseException : public LineException {
public:
    using LineException::LineException;
};

// Thrown by value when an allocator cannot place a block.
class OutOfMemory : public std::exception {
public:
    const char* what() const noexcept override { return "out of memory"; }
};
