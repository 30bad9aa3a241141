// Asio's and Beast's own code, compiled once here rather than inline in every file that
// talks HTTP or WebSocket (the build defines their separate-compilation macros for all
// of those). Only templates are left to the files that use them.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
