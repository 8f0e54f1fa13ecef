// A failure as the tool's module gives it, beside its report (the workers'
// failureFields): {kind, parts: [[name, value], ...]}, the kind's name and
// what its message filled in, each part under its name in the tool's
// failure table, in the message's order.

// The value of the first part of `failure` named `name` ("NAME", "X", ...),
// or '' where it has none.
export const failurePart = (failure, name) => failure?.parts.find(([part]) => part === name)?.[1] ?? '';
