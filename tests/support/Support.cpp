// Keeps the support library non-empty; fixture builders live beside it.
namespace quorvenda::testing {
}
