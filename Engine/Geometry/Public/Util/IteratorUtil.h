// Range adaptors for range-for loops over mesh ids: a filter (skip what a predicate refuses) and a map.
#pragma once

#include <utility>

namespace UE::Geometry
{
// Adapts a base range lazily: elements are not stored, and the predicate or map runs while the
// loop advances or reads. Each iterator points to the functor inside its range, so the range must
// outlive its iterators; a range-for keeps a temporary range alive for the whole loop. With base
// ids 0 to 4 and a predicate that accepts even ids, the filter yields 0, 2, 4.
template <typename BaseRange, typename PredicateType> class TFilteredRange
{
    using BaseIterator = decltype(std::declval<const BaseRange&>().begin());

public:
    class FIterator
    {
    public:
        FIterator(BaseIterator InCur, BaseIterator InEnd, const PredicateType* InPred) : Cur(InCur), End(InEnd), Pred(InPred) { Skip(); }
        auto operator*() const { return *Cur; }
        FIterator& operator++()
        {
            ++Cur;
            Skip();
            return *this;
        }
        bool operator!=(const FIterator& O) const { return Cur != O.Cur; }
        bool operator==(const FIterator& O) const { return Cur == O.Cur; }

    private:
        // Tests for the end first, so the predicate is never given the past-the-end position. Cur
        // is left on an accepted element or on End, so an empty or wholly refused base gives
        // begin() == end().
        void Skip()
        {
            while (Cur != End && !(*Pred)(*Cur)) ++Cur;
        }
        BaseIterator Cur, End;
        const PredicateType* Pred;
    };

    TFilteredRange(BaseRange InBase, PredicateType InPred) : Base(std::move(InBase)), Pred(std::move(InPred)) {}
    FIterator begin() const { return FIterator(Base.begin(), Base.end(), &Pred); }
    FIterator end() const { return FIterator(Base.end(), Base.end(), &Pred); }

private:
    BaseRange Base;
    PredicateType Pred;
};

template <typename BaseRange, typename MapType> class TMappedRange
{
    using BaseIterator = decltype(std::declval<const BaseRange&>().begin());

public:
    class FIterator
    {
    public:
        FIterator(BaseIterator InCur, const MapType* InMap) : Cur(InCur), Map(InMap) {}
        // The map runs at each dereference and its result is not cached.
        auto operator*() const { return (*Map)(*Cur); }
        FIterator& operator++()
        {
            ++Cur;
            return *this;
        }
        // Compares positions, not mapped values, so elements that map to the same value stay
        // distinct.
        bool operator!=(const FIterator& O) const { return Cur != O.Cur; }
        bool operator==(const FIterator& O) const { return Cur == O.Cur; }

    private:
        BaseIterator Cur;
        const MapType* Map;
    };

    TMappedRange(BaseRange InBase, MapType InMap) : Base(std::move(InBase)), Map(std::move(InMap)) {}
    FIterator begin() const { return FIterator(Base.begin(), &Map); }
    FIterator end() const { return FIterator(Base.end(), &Map); }

private:
    BaseRange Base;
    MapType Map;
};
} // namespace UE::Geometry
