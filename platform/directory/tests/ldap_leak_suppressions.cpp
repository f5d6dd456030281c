// Leak-checker settings for the directory layer's tests. libldap 2.5 leaks the message of a notice of
// disconnection (the one slapd sends to clients with a request in flight when it shuts down): its reader
// drops the connection and returns without freeing the message's BER element. A test that stops slapd
// in mid-search meets it now and then. The suppression names the libldap function that allocated the
// lost element, so leaks of messages our code fails to free are still reported (their LDAPMessage is
// allocated elsewhere); the allocation stacks pass through libldap and liblber, built without frame
// pointers, only when they are unwound the slow way.

extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" const char* __lsan_default_suppressions() { return "leak:ldap_alloc_ber_with_options\n"; }
