#ifndef VELLUMO_UI_VIEWS_HANDLEROVERRIDE_H
#define VELLUMO_UI_VIEWS_HANDLEROVERRIDE_H

#include <utility>

// The test seams' common part: puts a test's handler in a seam's slot while it lives and the handler it replaced
// back when it goes, so overrides nest. GUI thread only.
template <typename Handler> class HandlerOverride {
public:
    HandlerOverride(Handler& slot, Handler handler)
        : m_slot(slot)
        , m_previous(std::exchange(slot, std::move(handler)))
    {
    }
    ~HandlerOverride() { m_slot = std::move(m_previous); }
    HandlerOverride(const HandlerOverride&) = delete;
    HandlerOverride& operator=(const HandlerOverride&) = delete;

private:
    Handler& m_slot;
    Handler m_previous;
};

#endif // VELLUMO_UI_VIEWS_HANDLEROVERRIDE_H
