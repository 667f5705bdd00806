#pragma once

// Locks: FCriticalSection is recursive (the owning thread may lock it again), FScopeLock holds
// one for a scope, FRWLock allows many readers or one writer.

#include <mutex>
#include <shared_mutex>

class FCriticalSection
{
public:
    void Lock() { Mutex.lock(); }
    bool TryLock() { return Mutex.try_lock(); }
    void Unlock() { Mutex.unlock(); }

private:
    std::recursive_mutex Mutex;
};

class FScopeLock
{
public:
    explicit FScopeLock(FCriticalSection* InSection) : Section(InSection) { Section->Lock(); }
    ~FScopeLock() { Unlock(); }
    FScopeLock(const FScopeLock&) = delete;
    FScopeLock& operator=(const FScopeLock&) = delete;

    /** Releases early; the destructor then does nothing. */
    void Unlock()
    {
        if (Section)
        {
            Section->Unlock();
            Section = nullptr;
        }
    }

private:
    FCriticalSection* Section;
};

class FRWLock
{
public:
    void ReadLock() { Mutex.lock_shared(); }
    void ReadUnlock() { Mutex.unlock_shared(); }
    void WriteLock() { Mutex.lock(); }
    void WriteUnlock() { Mutex.unlock(); }

private:
    std::shared_mutex Mutex;
};
