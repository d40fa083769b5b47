// libcurl is loaded the first time it is called rather than when the program starts. With its
// TLS, Kerberos, LDAP and other libraries it is some thirty shared objects, whose loading and
// relocation took about 20 ms of every start, and most runs never touch the network. Every curl
// function the program and the framework call is defined here and hands its call to the
// library's own, looked up once. Without the library a call fails as curl reports a failure
// (CURLE_FAILED_INIT, a null handle), which the callers already handle.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>

namespace
{
void* curlLibrary()
{
    static void* const handle = dlopen ("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <typename Function>
Function curlFunction (const char* name)
{
    void* library = curlLibrary();
    return library != nullptr ? reinterpret_cast<Function> (dlsym (library, name)) : nullptr;
}
} // namespace

// A curl function of a fixed list of parameters, and what it gives when the library is missing.
#define TW_LATE_CURL(result, name, parameters, arguments, failure)                                                     \
    extern "C" result name parameters                                                                                  \
    {                                                                                                                  \
        static const auto real = curlFunction<result (*) parameters> (#name);                                          \
        return real != nullptr ? real arguments : failure;                                                             \
    }
#define TW_LATE_CURL_VOID(name, parameters, arguments)                                                                 \
    extern "C" void name parameters                                                                                    \
    {                                                                                                                  \
        static const auto real = curlFunction<void (*) parameters> (#name);                                            \
        if (real != nullptr)                                                                                           \
            real arguments;                                                                                            \
    }

TW_LATE_CURL (CURLcode, curl_global_init, (long flags), (flags), CURLE_FAILED_INIT)
TW_LATE_CURL (curl_version_info_data*, curl_version_info, (CURLversion age), (age), nullptr)
TW_LATE_CURL (CURL*, curl_easy_init, (void), (), nullptr)
TW_LATE_CURL (CURLcode, curl_easy_perform, (CURL * curl), (curl), CURLE_FAILED_INIT)
TW_LATE_CURL_VOID (curl_easy_cleanup, (CURL * curl), (curl))
TW_LATE_CURL (const char*, curl_easy_strerror, (CURLcode code), (code), "curl is not available")
TW_LATE_CURL (char*, curl_easy_escape, (CURL * curl, const char* text, int length), (curl, text, length), nullptr)
TW_LATE_CURL_VOID (curl_free, (void* p), (p))
TW_LATE_CURL (curl_slist*, curl_slist_append, (curl_slist * list, const char* text), (list, text), nullptr)
TW_LATE_CURL_VOID (curl_slist_free_all, (curl_slist * list), (list))
TW_LATE_CURL (CURLM*, curl_multi_init, (void), (), nullptr)
TW_LATE_CURL (CURLMcode, curl_multi_add_handle, (CURLM * multi, CURL* curl), (multi, curl), CURLM_BAD_HANDLE)
TW_LATE_CURL (CURLMcode, curl_multi_remove_handle, (CURLM * multi, CURL* curl), (multi, curl), CURLM_BAD_HANDLE)
TW_LATE_CURL (CURLMcode, curl_multi_fdset,
              (CURLM * multi, fd_set* readable, fd_set* writable, fd_set* exceptional, int* largest),
              (multi, readable, writable, exceptional, largest), CURLM_BAD_HANDLE)
TW_LATE_CURL (CURLMcode, curl_multi_perform, (CURLM * multi, int* running), (multi, running), CURLM_BAD_HANDLE)
TW_LATE_CURL (CURLMcode, curl_multi_cleanup, (CURLM * multi), (multi), CURLM_BAD_HANDLE)
TW_LATE_CURL (CURLMsg*, curl_multi_info_read, (CURLM * multi, int* left), (multi, left), nullptr)
TW_LATE_CURL (CURLMcode, curl_multi_timeout, (CURLM * multi, long* milliseconds), (multi, milliseconds),
              CURLM_BAD_HANDLE)
TW_LATE_CURL (curl_mime*, curl_mime_init, (CURL * curl), (curl), nullptr)
TW_LATE_CURL_VOID (curl_mime_free, (curl_mime * mime), (mime))
TW_LATE_CURL (curl_mimepart*, curl_mime_addpart, (curl_mime * mime), (mime), nullptr)
TW_LATE_CURL (CURLcode, curl_mime_name, (curl_mimepart * part, const char* name), (part, name), CURLE_FAILED_INIT)
TW_LATE_CURL (CURLcode, curl_mime_data, (curl_mimepart * part, const char* data, size_t size), (part, data, size),
              CURLE_FAILED_INIT)
TW_LATE_CURL (CURLcode, curl_mime_filedata, (curl_mimepart * part, const char* path), (part, path), CURLE_FAILED_INIT)
TW_LATE_CURL (CURLcode, curl_mime_type, (curl_mimepart * part, const char* type), (part, type), CURLE_FAILED_INIT)

// The option's number tells the type of its one argument, as curl itself reads it: a long, a
// pointer (data, a string, a list or a callback), a curl_off_t, or a blob's address.
extern "C" CURLcode curl_easy_setopt (CURL* curl, CURLoption option, ...)
{
    static const auto real = curlFunction<CURLcode (*) (CURL*, CURLoption, ...)> ("curl_easy_setopt");
    if (real == nullptr)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start (arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real (curl, option, va_arg (arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = real (curl, option, va_arg (arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real (curl, option, va_arg (arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = real (curl, option, va_arg (arguments, curl_off_t));
    else
        result = real (curl, option, va_arg (arguments, void*));
    va_end (arguments);
    return result;
}

// Every piece of information is written through the one pointer given.
extern "C" CURLcode curl_easy_getinfo (CURL* curl, CURLINFO info, ...)
{
    static const auto real = curlFunction<CURLcode (*) (CURL*, CURLINFO, ...)> ("curl_easy_getinfo");
    if (real == nullptr)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start (arguments, info);
    void* into = va_arg (arguments, void*);
    va_end (arguments);
    return real (curl, info, into);
}
