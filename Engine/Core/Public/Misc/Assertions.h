/*
 * Turns failed conditions into reports that carry the expression's source text, file and line. The
 * check family expands to statements that hand a failure to FDebug::AssertFailed, which does not
 * come back. The ensure family expands to a bool expression, so it can sit inside an if: it yields
 * true on success and otherwise whatever FDebug::EnsureFailed returns.
 */
#pragma once

// check: an invariant whose failure ends the program (always compiled in).
// ensure: a condition whose failure is logged once per call site and then returned, so the
// caller can recover.

#include "Logging/Log.h"

namespace FDebug
{
// Because of [[noreturn]] the compiler treats the code after a failed check as unreachable, so an
// implementation that returned would be undefined behaviour.
[[noreturn]] void AssertFailed(const char* Expression, const char* File, int Line, const char* Message);
/** Logs an ensure failure the first time the site fails; returns false. */
bool EnsureFailed(bool& bReported, const char* Expression, const char* File, int Line, const char* Message);
}

// The do/while wrapper makes the macro one statement, so it works with a trailing semicolon in an
// unbraced if/else. A comma outside parentheses, as in a template argument list, splits the
// argument; wrap such an expression in extra parentheses.
#define check(Expression)                                                           \
    do                                                                              \
    {                                                                               \
        if (!(Expression)) [[unlikely]]                                             \
        {                                                                           \
            FDebug::AssertFailed(#Expression, __FILE__, __LINE__, "");              \
        }                                                                           \
    } while (false)

// The message arguments are evaluated only on failure. __VA_OPT__ drops the comma when there are
// none, and the temporary FString lives until the AssertFailed call ends.
#define checkf(Expression, Format, ...)                                                                    \
    do                                                                                                     \
    {                                                                                                      \
        if (!(Expression)) [[unlikely]]                                                                    \
        {                                                                                                  \
            FDebug::AssertFailed(#Expression, __FILE__, __LINE__,                                          \
                                 *FString::Printf(Format __VA_OPT__(, ) __VA_ARGS__));                     \
        }                                                                                                  \
    } while (false)

#define verify(Expression) check(Expression)
// Discards its argument unevaluated, so an expression with needed side effects belongs in verify
// instead.
#define checkSlow(Expression) ((void)0)
#define checkNoEntry() FDebug::AssertFailed("unreachable code", __FILE__, __LINE__, "")

// Each expansion has its own lambda and therefore its own static bReported, which is what makes
// the reporting per call site. The [&] capture lets Expression use the caller's locals.
#define ensure(Expression)                                                                                  \
    ([&]() -> bool {                                                                                        \
        static bool bReported = false;                                                                      \
        return (Expression) ? true : FDebug::EnsureFailed(bReported, #Expression, __FILE__, __LINE__, "");  \
    }())

#define ensureMsgf(Expression, Format, ...)                                                                 \
    ([&]() -> bool {                                                                                        \
        static bool bReported = false;                                                                      \
        return (Expression) ? true                                                                          \
                            : FDebug::EnsureFailed(bReported, #Expression, __FILE__, __LINE__,              \
                                                   *FString::Printf(Format __VA_OPT__(, ) __VA_ARGS__));    \
    }())
