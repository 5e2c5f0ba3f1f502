// The one registered implementation of an interface that windows use to reach each other
// (the main window's commands, help, printing, pictures, the item picker). src/app registers
// them at start; tests register their own.
#pragma once

template <typename Interface>
class Service {
public:
    static Interface *instance() { return s_instance; }
    static void setInstance(Interface *implementation) { s_instance = implementation; }
    // Unregisters implementation if it is the registered one.
    static void release(Interface *implementation)
    {
        if (s_instance == implementation)
            s_instance = nullptr;
    }

private:
    static inline Interface *s_instance = nullptr;
};
