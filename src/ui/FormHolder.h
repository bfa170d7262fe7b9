#pragma once
// Each of the program's windows exists at most once: it is created and loaded (its Form_Load
// runs) on the first access, stays reachable until it is unloaded, and is created afresh on the
// next access after that. A form keeps its own instance / isLoaded / unload and says through them
// how it goes away; this holds the one pointer behind them. The form makes its holder a friend,
// so that only the holder creates it.

namespace ui {

template <class Form> class FormHolder {
public:
    // The loaded form, created and loaded now if there is none. The pointer is set before
    // Form_Load runs, so that what the load calls reaches the same form.
    static Form* loadOnce() {
        if (!sForm) {
            sForm = new Form();
            sForm->Form_Load();
        }
        return sForm;
    }

    static bool held() { return sForm != nullptr; }
    static bool holds(const Form* form) { return form && sForm == form; }

    // Lets go of the form and hands it to the caller to dispose of (nullptr when none is loaded).
    // The next access loads a new one.
    static Form* detach() {
        Form* form = sForm;
        sForm = nullptr;
        return form;
    }

    // A form that goes away by itself (destroyed, or closed by the system close command) stops
    // being the loaded one.
    static void forget(const Form* form) {
        if (sForm == form)
            sForm = nullptr;
    }

private:
    static inline Form* sForm = nullptr;
};

} // namespace ui
