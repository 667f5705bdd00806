#include "RuntimeToolsFramework/ZVToolManager.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVToolManager, "RuntimeToolsSystem")
END_OBJECT_CLASS()

void UZVToolManager::InitializeToolManager(IToolsContextQueriesAPI* QueriesAPI,
                                           IToolsContextTransactionsAPI* TransactionsAPI, UInputRouter* InputRouter)
{
    Initialize(QueriesAPI, TransactionsAPI, InputRouter);
}

void UZVToolManager::RegisterToolTypeWithInfo(UObject* ToolDefaultObject, const FString& Name,
                                              UInteractiveToolBuilder* Builder, uint8 Category, int32 SortKey)
{
    RegisterToolType(Name, Builder);
    RegisteredTools.push_back({ToolDefaultObject, Name, Category, SortKey});
}
