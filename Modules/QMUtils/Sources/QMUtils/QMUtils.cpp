// QMUtils: the error protocol, the application locale, the location source and string helpers.
namespace qmutils {}
