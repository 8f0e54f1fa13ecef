// The report that the tool prints of a failure, as both programs print it:
// its first line names the kind ("Exception EFOpenError in module ..."),
// its second is the message, ended by CR LF.

// {kind, message}: the kind's name, or undefined for a report of another
// form, and the message without its line end.
export function reportParts(report) {
  const [, kind] = /^Exception (\S+) /.exec(report) ?? [];
  return { kind, message: report.split('\n')[1]?.replace(/\r$/, '') ?? '' };
}
