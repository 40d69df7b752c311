#pragma once

#include "console/forms/control.h"
#include "platform/errors.h"

#include <QList>

#include <map>

// A control array: elements by index, with gaps allowed. Design elements are added when the
// window is built; run-time elements are copies of element 0 (kind, size, font, colours,
// picture, container), start hidden, and are the only ones that can be removed again.
template <class T> class ControlArray {
public:
    void addDesign(int index, T *element) { m_elements[index] = element; }

    bool exists(int index) const { return m_elements.count(index) != 0; }
    // The element, or nullptr.
    T *get(int index) const
    {
        const auto it = m_elements.find(index);
        return it == m_elements.end() ? nullptr : it->second;
    }
    // The element; a missing one is the platform's "element doesn't exist" error.
    T *operator()(int index) const
    {
        T *e = get(index);
        if (!e)
            throw PlatformError(
                ErrorCode::ControlArrayElementMissing,
                QStringLiteral("Control array element '%1' doesn't exist").arg(index));
        return e;
    }

    T *load(int index)
    {
        if (exists(index))
            throw PlatformError(ErrorCode::ObjectAlreadyLoaded);
        T *first = get(0);
        if (!first && !m_elements.empty())
            first = m_elements.begin()->second;
        if (!first)
            throw PlatformError(ErrorCode::ControlArrayElementMissing,
                                QStringLiteral("Control array element '0' doesn't exist"));
        // Through the base: the kinds keep these two to themselves.
        Control *made = static_cast<Control *>(first)->createElement(index);
        made->copyFrom(*first);
        made->m_runtime = true;
        auto *element = static_cast<T *>(made);
        element->setVisible(false);
        m_elements[index] = element;
        return element;
    }

    void unload(int index)
    {
        T *e = get(index);
        if (!e)
            throw PlatformError(
                ErrorCode::ControlArrayElementMissing,
                QStringLiteral("Control array element '%1' doesn't exist").arg(index));
        if (!e->isRuntime())
            throw PlatformError(ErrorCode::CannotUnloadDesignControl);
        m_elements.erase(index);
        delete e;
    }

    int count() const { return int(m_elements.size()); }
    int lbound() const { return m_elements.empty() ? 0 : m_elements.begin()->first; }
    int ubound() const { return m_elements.empty() ? -1 : m_elements.rbegin()->first; }
    QList<int> indexes() const
    {
        QList<int> out;
        for (const auto &[i, e] : m_elements)
            out << i;
        return out;
    }
    QList<T *> elements() const
    {
        QList<T *> out;
        for (const auto &[i, e] : m_elements)
            out << e;
        return out;
    }

private:
    std::map<int, T *> m_elements;
};
