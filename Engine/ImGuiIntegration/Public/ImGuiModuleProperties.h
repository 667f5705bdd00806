#pragma once

// FImGuiModuleProperties: the kit's switches. Input handling is off until the application turns it
// on; while off, window input is not forwarded to ImGui and nothing is captured.

class FImGuiModuleProperties
{
public:
    bool IsInputEnabled() const { return bInputEnabled; }
    void SetInputEnabled(bool bEnabled) { bInputEnabled = bEnabled; }
    void ToggleInput() { bInputEnabled = !bInputEnabled; }

private:
    bool bInputEnabled = false;
};
