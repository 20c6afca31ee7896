-- wrk script: score posts from many signed-in players, each with its own
-- idempotency key. Arguments after "--": the token file, a run tag, and
-- "health" to send GET /v1/health instead.
local tokens = {}
local counter = 0
local board = "LB_MOST_MONEY_0001"
local threads = 0

function setup(thread)
  thread:set("tid", threads)
  threads = threads + 1
end

function init(args)
  for line in io.lines(args[1]) do tokens[#tokens + 1] = line end
  tag = args[2] or "run"
  health = args[3] == "health"
  math.randomseed(os.time() * 1000 + tid)
end

function request()
  if health then return wrk.format("GET", "/v1/health") end
  counter = counter + 1
  local token = tokens[math.random(#tokens)]
  local body = '{"score":"' .. math.random(1, 15000000) .. '"}'
  return wrk.format("POST", "/v1/leaderboards/" .. board .. "/scores", {
    ["Authorization"] = "Bearer " .. token,
    ["Content-Type"] = "application/json",
    ["Idempotency-Key"] = string.format("%s-%d-%d", tag, tid, counter),
  }, body)
end

function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    "RESULT requests=%d seconds=%.2f rps=%.0f p50_ms=%.3f p99_ms=%.3f non2xx=%d connect=%d read=%d write=%d timeout=%d\n",
    summary.requests, summary.duration / 1e6, summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    e.status, e.connect, e.read, e.write, e.timeout))
end
