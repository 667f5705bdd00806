/*
 * Reduces the text of a function reference to its bare name by cutting through the last "::" and
 * any leading "&" or spaces, so "&AFoo::Bar" gives "Bar".
 */
#include "Delegates/DynamicDelegate.h"

FName DynamicDelegateDetail::FunctionNameFromText(const char* Text)
{
    std::string_view Name(Text ? Text : "");
    const size_t Scope = Name.rfind("::");
    if (Scope != std::string_view::npos)
    {
        Name.remove_prefix(Scope + 2);
    }
    while (!Name.empty() && (Name.front() == '&' || Name.front() == ' '))
    {
        Name.remove_prefix(1);
    }
    return FName(Name);
}
