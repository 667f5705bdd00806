#pragma once

// UGeometryScriptDebug: where geometry-script functions that do not log report their errors and
// warnings, as a list a script reads after the call.

#include "CoreMinimal.h"
#include "Internationalization/Text.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UEnum;

#include <vector>

enum class EGeometryScriptErrorType : uint8
{
    NoError = 0,
    UnknownError = 1,
    InvalidInputs = 2,
    OperationFailed = 3,
};
DECLARE_ENUM(EGeometryScriptErrorType);

struct FGeometryScriptDebugMessage
{
    EGeometryScriptErrorType ErrorType = EGeometryScriptErrorType::NoError;
    FText Message;
};

class UGeometryScriptDebug : public UObject
{
    OBJECT_BODY(UGeometryScriptDebug, UObject)

public:
    void AppendError(EGeometryScriptErrorType ErrorType, const FText& Message) { Messages.push_back({ErrorType, Message}); }
    const std::vector<FGeometryScriptDebugMessage>& GetMessages() const { return Messages; }

private:
    std::vector<FGeometryScriptDebugMessage> Messages;
};
