/*
 * Runs registered delegates once their delay has passed, with time advanced only by calls to Tick.
 * While a Tick is running, removed elements are only marked; they are erased when TickDepth is
 * back at zero. Delegates can therefore add or remove tickers, or tick again, without shifting the
 * list under the loop.
 */
#include "Containers/Ticker.h"

FTSTicker& FTSTicker::GetCoreTicker()
{
    static FTSTicker Ticker;
    return Ticker;
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(const FTickerDelegate& Delegate, float Delay)
{
    auto Element = std::make_shared<FElement>();
    Element->Delegate = Delegate;
    Element->Handle = FDelegateHandle(FDelegateHandle::GenerateNewHandle);
    Element->Delay = Delay > 0.0f ? Delay : 0.0;
    Elements.push_back(Element);
    return Element->Handle;
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(const char* DebugName, float Delay, std::function<bool(float)> Function)
{
    (void)DebugName;
    return AddTicker(FTickerDelegate::CreateLambda(std::move(Function)), Delay);
}

void FTSTicker::RemoveTicker(FDelegateHandle Handle)
{
    for (const std::shared_ptr<FElement>& Element : Elements)
    {
        if (Element->Handle == Handle)
        {
            Element->bRemoved = true;
        }
    }
    if (TickDepth == 0)
    {
        std::erase_if(Elements, [](const std::shared_ptr<FElement>& Element) { return Element->bRemoved; });
    }
}

void FTSTicker::Tick(float DeltaTime)
{
    ++TickDepth;
    // The count is fixed up front, so tickers added by a delegate first take part in a later Tick.
    const size_t Count = Elements.size();
    for (size_t Index = 0; Index < Count; ++Index)
    {
        // A copy of the pointer is needed because a delegate that adds a ticker may reallocate
        // Elements.
        const std::shared_ptr<FElement> Element = Elements[Index];
        if (Element->bRemoved)
        {
            continue;
        }
        Element->Elapsed += DeltaTime;
        // The tiny margin keeps rounding in the summed time from delaying a call by a whole tick.
        if (Element->Elapsed + 1e-9 < Element->Delay)
        {
            continue;
        }
        const float Since = static_cast<float>(Element->Elapsed);
        // The delegate receives the full time since its last run: with a delay of 0.5 and ticks of
        // 0.2 it runs on the third with about 0.6.
        Element->Elapsed = 0.0;
        if (!Element->Delegate.IsBound() || !Element->Delegate.Execute(Since))
        {
            Element->bRemoved = true;
        }
    }
    --TickDepth;
    if (TickDepth == 0)
    {
        std::erase_if(Elements, [](const std::shared_ptr<FElement>& Element) { return Element->bRemoved; });
    }
}

int32 FTSTicker::Num() const
{
    int32 Count = 0;
    for (const std::shared_ptr<FElement>& Element : Elements)
    {
        Count += Element->bRemoved ? 0 : 1;
    }
    return Count;
}
