// An optional value with a set/unset state. Owners read and write the two
// fields directly; a value never set reads as its initial value.
#pragma once

template <typename T>
class Cofs_property {
public:
    static constexpr int set_state = 2;

    Cofs_property() : state(0), value() {}
    Cofs_property(int initial_state, const T& initial_value) : state(initial_state), value(initial_value) {}
    virtual ~Cofs_property() {}

    bool is_set() const { return state == set_state; }
    void set(const T& new_value) {
        value = new_value;
        state = set_state;
    }

    // 2 means set; any other value means not set.
    int state;
    T value;
};
