#pragma once

#include <functional>
#include <list>

namespace EventDetails {

// One listener registered in an event source's list for as long as the connection lives.
// The list holds the connection's address, so it is neither copied nor moved. Sources guard
// their list with their own mutex; the connection itself is not synchronised.
template <class Signature>
class Connection {
public:
    using List = std::list<Connection*>;
    using Callable = std::function<Signature>;

    Connection(List& list, Callable callable) : list(&list), callable(std::move(callable)) {
        position = list.insert(list.end(), this);
    }
    ~Connection() { list->erase(position); }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // An empty callable throws std::bad_function_call, which leaves the firing loop.
    template <class... Args>
    void operator()(Args&&... args) const {
        callable(std::forward<Args>(args)...);
    }

private:
    List* list;
    Callable callable;
    typename List::iterator position;
};

// Calls every listener of `list` in registration order with `event`. The caller holds the
// source's mutex for the whole walk.
template <class Signature, class Event>
void Fire(const typename Connection<Signature>::List& list, const Event& event) {
    for (const Connection<Signature>* connection : list) {
        (*connection)(event);
    }
}

}  // namespace EventDetails
