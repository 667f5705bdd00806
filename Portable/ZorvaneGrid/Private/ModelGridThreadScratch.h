#pragma once

#include <memory>

namespace ZV
{

// Scratch storage kept by each thread across uses, so hot loops stop allocating once warm. Should
// a use start while the thread's copy is taken (a parallel backend running another item on this
// thread while the first waits), that use gets a fresh copy of its own.
template <typename T>
class ModelGridThreadScratch
{
public:
    ModelGridThreadScratch()
    {
        Entry& entry = ThreadEntry();
        if (entry.bTaken)
        {
            m_own = std::make_unique<T>();
            m_value = m_own.get();
            return;
        }
        entry.bTaken = true;
        m_value = &entry.Value;
    }
    ~ModelGridThreadScratch()
    {
        if (!m_own)
            ThreadEntry().bTaken = false;
    }
    ModelGridThreadScratch(const ModelGridThreadScratch&) = delete;
    ModelGridThreadScratch& operator=(const ModelGridThreadScratch&) = delete;

    T& operator*() const { return *m_value; }
    T* operator->() const { return m_value; }

private:
    struct Entry
    {
        T Value;
        bool bTaken = false;
    };
    static Entry& ThreadEntry()
    {
        thread_local Entry entry;
        return entry;
    }

    std::unique_ptr<T> m_own;
    T* m_value = nullptr;
};

} // namespace ZV
