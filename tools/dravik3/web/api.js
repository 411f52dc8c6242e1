// Calls of the dravik3 server's API. The token comes from the address the
// server printed (?token=...) and goes with every call in a header.
export const token = new URLSearchParams(location.search).get('token') || '';

export class ApiError extends Error {
  constructor(message, status) {
    super(message);
    this.status = status;
  }
}

// POST /api/<analysis>: resolves to {analysis, report, json (the report's text), plots, png};
// rejects with an ApiError holding the tool's own message.
export async function analyse(analysis, request) {
  let response;
  try {
    response = await fetch('/api/' + analysis, {
      method: 'POST',
      headers: {'Content-Type': 'application/json', 'X-Dravik3-Token': token},
      body: JSON.stringify(request),
      credentials: 'same-origin',
    });
  } catch (e) {
    throw new ApiError('the dravik3 server cannot be reached (was it stopped?): ' + e.message, 1);
  }
  let reply, bytes;
  try {
    // Parsed by the browser itself; the bytes kept for the report's text.
    const [parsed, raw] = await Promise.all([response.clone().json(), response.arrayBuffer()]);
    reply = parsed;
    bytes = new Uint8Array(raw);
  } catch (e) {
    throw new ApiError('the server answered HTTP ' + response.status + ' without a report', 1);
  }
  if (!response.ok)
    throw new ApiError(reply.error || 'HTTP ' + response.status, reply.status || 1);
  // The report's own bytes, as the command line writes them (for its
  // export), decoded when first asked for.
  const range = /offset=(\d+); length=(\d+)/.exec(response.headers.get('X-Dravik3-Report') || '');
  if (!range) throw new ApiError('the server\'s reply does not say where its report is', 1);
  const from = Number(range[1]);
  let text = null;
  Object.defineProperty(reply, 'json', {
    get: () => (text ??= new TextDecoder().decode(bytes.subarray(from, from + Number(range[2])))),
  });
  return reply;
}
