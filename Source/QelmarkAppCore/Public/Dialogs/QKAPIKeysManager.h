#pragma once

// UQKAPIKeysManager: the "API Keys" dialog. It lists the hosted services with an editable, masked key
// each, hands the keys to the services and keeps them in the per-user "apikeys.ini"
// (QKAPIKeysFile.h: private, atomically replaced). At start-up Initialize reads the file and hands
// each stored key to its service, so a key entered once stays in force. When the file cannot be
// written, "Done" keeps the dialog open and says so: the keys then last only until the program
// closes. Keys are never logged. Game thread only.

#include "Dialogs/QKAppDialog.h"

#include <array>
#include <functional>
#include <vector>

/** One hosted service of the dialog. */
struct FQKAPIKeyServiceRow
{
    FString Label;
    /** The key's name in "apikeys.ini". */
    FString KeyName;
    /** The service's current key; empty when the service is missing. */
    std::function<FString()> GetKey;
    /** Hands a key to the service; nothing when the service is missing. */
    std::function<void(const FString&)> SetKey;
    /** The text field: UTF-8, zero-terminated. */
    std::array<char, 256> EditBuffer{};
};

class UQKAPIKeysManager : public UQKAppDialog
{
    OBJECT_BODY(UQKAPIKeysManager, UQKAppDialog)

    /** "Qelmark2/apikeys.ini" in the per-user data folder. */
    static FString GetKeysFilePath();

    /** Stores the path, creates the hidden "API Keys" panel, builds the service rows and loads the keys. */
    void Initialize(const FString& InKeysFilePath);
    /** Fills each field from its service (cut to 255 bytes on a character boundary) and shows the panel. */
    void Open();
    /** "Done": hands each field to its service, saves the file and hides the panel; when the file
        cannot be written the panel stays, showing why. */
    void ApplyToServices();
    /** What the dialog shows after a failed save; empty after a good one and on opening. */
    const FString& GetSaveError() const { return SaveError; }
    /** Hands the keys stored in the file to their services; a missing or bad file changes nothing. */
    void LoadKeys();
    /** Writes every row's current service key to the file. False when the file could not be written. */
    bool SaveKeys();

    /** Replaces the rows (tests stand in their own services). */
    void SetServiceRows(std::vector<FQKAPIKeyServiceRow> Rows);
    std::vector<FQKAPIKeyServiceRow>& GetServiceRows() { return ServiceRows; }
    const FString& GetKeysFile() const { return KeysFilePath; }

    void DrawContents() override;
    bool WantsKeyboard() const override;

private:
    static std::vector<FQKAPIKeyServiceRow> MakeDefaultRows();
    void DrawRow(size_t Index);

    std::vector<FQKAPIKeyServiceRow> ServiceRows;
    FString KeysFilePath;
    FString SaveError;
    /** Per row: its field was being edited in the previous frame (then it shows its text). */
    std::vector<uint8> RevealedRows;
};
