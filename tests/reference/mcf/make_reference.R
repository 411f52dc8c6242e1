# Reference values of the mean cumulative function (MCF) of recurrent events
# over several systems, by hand from the published formulas in R (base
# functions only), cross-checked with survival::survfit on counting-process
# data.
#
#   W. Nelson, "Confidence limits for recurrence data -- applied to cost or
#   number of product repairs", Technometrics 37 (1995) 147-157, and
#   Recurrent Events Data Analysis for Product Repairs, Disease Recurrences
#   and Other Applications (ASA-SIAM, 2003);
#   J. F. Lawless and C. Nadeau, "Some simple robust methods for the analysis
#   of recurrent events", Technometrics 37 (1995) 158-168.
#
# At each distinct event age u_j: r_j systems at risk (observed over
# (start, end], so a system is at risk at its end age), d_ij events of system
# i at u_j, d_j their sum;
#   MCF        M_j = sum_{k<=j} d_k / r_k
#   naive      V_j = sum_{k<=j} d_k / r_k^2              (Poisson)
#   robust     V_j = sum_i ( sum_{k<=j} delta_ik / r_k (d_ik - d_k / r_k) )^2
#   bounds     M_j exp(-+ z sqrt(V_j) / M_j), z = qnorm((1 + level) / 2)
#   rate       (M_j - M_{j-1}) / (u_j - u_{j-1}), u_0 the earliest start
# and with costs c_ij (the sum of system i's costs at u_j) in place of d_ij
# the cost MCF, its naive variance sum_k (sum_i c2_ik) / r_k^2 (c2 the sum of
# the squared costs) and its robust variance.
#
# Run from this folder: Rscript make_reference.R
# Writes valveseat.csv, windows.csv and mcf.tsv; the tests read them and need
# no R.
library(survival)

# ---- Data sets -------------------------------------------------------------
# Nelson's valve-seat replacements of 41 diesel engines (days of service):
# survival's valveSeat (data(reliability)), one row per replacement
# (status 1) and one per engine's end of observation (status 0).
vs <- valveSeat
ends <- vs[vs$status == 0, c("id", "time")]
stopifnot(nrow(ends) == 41, !any(duplicated(ends$id)))
ev <- vs[vs$status == 1, c("id", "time")]
valveseat <- list(system = as.character(ends$id), start = rep(0, 41), end = ends$time,
                  ev_system = as.character(ev$id), ev_age = ev$time, ev_cost = NULL)

# Constructed: five systems with their own windows (two start late), costs,
# two events of one system at one age, events at two systems' end ages and a
# system without events.
windows <- list(system = c("A", "B", "C", "D", "E"),
                start = c(0, 0, 10, 25, 0),
                end   = c(100, 60, 90, 120, 40),
                ev_system = c("A", "A", "A", "B", "B", "B", "C", "C", "D", "D", "A"),
                ev_age    = c(20, 50, 50, 15, 50, 60, 30, 90, 50, 110, 100),
                ev_cost   = c(120, 80, 40, 200, 60, 90, 150, 75, 300, 50, 20))

# The tool's input form: one row per event with its system's end, and a row
# without age for a system with no event.
write_rows <- function(set, file, cost) {
  rows <- data.frame(system = set$ev_system, age = set$ev_age,
                     start = set$start[match(set$ev_system, set$system)],
                     end = set$end[match(set$ev_system, set$system)])
  if (cost) rows$cost <- set$ev_cost
  none <- setdiff(set$system, set$ev_system)
  if (length(none)) {
    extra <- data.frame(system = none, age = NA, start = set$start[match(none, set$system)],
                        end = set$end[match(none, set$system)])
    if (cost) extra$cost <- NA
    rows <- rbind(rows, extra)
  }
  rows <- rows[order(rows$system, ifelse(is.na(rows$age), Inf, rows$age)), ]
  if (!cost) rows$start <- NULL
  write.csv(rows, file, row.names = FALSE, na = "", quote = FALSE)
}
vs_rows <- valveseat
vs_rows$ev_system <- as.character(ev$id)
write_rows(vs_rows, "valveseat.csv", FALSE)
write_rows(windows, "windows.csv", TRUE)

# ---- The estimate by hand --------------------------------------------------
mcf_by_hand <- function(set, marks) {
  u <- sort(unique(set$ev_age))
  ns <- length(set$system)
  at_risk <- sapply(u, function(a) set$start < a & a <= set$end)  # systems x ages
  if (is.null(dim(at_risk))) at_risk <- matrix(at_risk, nrow = ns)
  d <- matrix(0, ns, length(u)); d2 <- d
  for (k in seq_along(set$ev_age)) {
    i <- match(set$ev_system[k], set$system); j <- match(set$ev_age[k], u)
    d[i, j] <- d[i, j] + marks[k]; d2[i, j] <- d2[i, j] + marks[k]^2
  }
  r <- colSums(at_risk)
  dj <- colSums(d)
  m <- cumsum(dj / r)
  naive <- cumsum(colSums(d2) / r^2)
  inc <- at_risk * (d - matrix(dj / r, ns, length(u), byrow = TRUE)) / matrix(r, ns, length(u), byrow = TRUE)
  robust <- colSums(t(apply(inc, 1, cumsum))^2)
  if (length(u) == 1) robust <- sum(inc^2)
  events <- sapply(u, function(a) sum(set$ev_age == a))
  list(age = u, events = events, at_risk = r, mcf = m, naive = naive, robust = robust,
       rate = diff(c(0, m)) / diff(c(min(set$start), u)))
}

bounds <- function(m, v, level) {
  z <- qnorm((1 + level) / 2)
  w <- z * sqrt(v) / m
  cbind(m * exp(-w), m * exp(w))
}

# ---- survfit cross-check of the valve seats ---------------------------------
# Counting-process rows (start, stop] between an engine's events. survfit
# takes no interval of length 0, so the second of an engine's two events at
# one age ends a row 1e-6 days earlier: the estimate and both variances at
# that age (after both events) and after are unchanged, as the risk set is
# the same at both ages.
cp <- do.call(rbind, lapply(split(valveSeat, valveSeat$id), function(s) {
  s <- s[order(s$time, -s$status), ]
  stop <- s$time
  for (k in seq_along(stop)[-1]) if (stop[k] <= stop[k - 1]) stop[k - 1] <- stop[k] - 1e-6
  data.frame(id = s$id, tstart = c(0, head(stop, -1)), tstop = stop, status = s$status)
}))
fit <- survfit(Surv(tstart, tstop, status) ~ 1, data = cp, id = id, ctype = 1, timefix = FALSE)
naive_fit <- survfit(Surv(tstart, tstop, status) ~ 1, data = cp, ctype = 1, timefix = FALSE)

out <- list()
add_rows <- function(name, set, marks, kind, level) {
  h <- mcf_by_hand(set, marks)
  bn <- bounds(h$mcf, h$naive, level); br <- bounds(h$mcf, h$robust, level)
  data.frame(dataset = name, kind = kind, level = level, age = h$age, events = h$events,
             at_risk = h$at_risk, mcf = h$mcf, naive_var = h$naive, robust_var = h$robust,
             naive_lower = bn[, 1], naive_upper = bn[, 2], robust_lower = br[, 1],
             robust_upper = br[, 2], rate = h$rate)
}
vs_tab <- add_rows("valveseat", valveseat, rep(1, length(valveseat$ev_age)), "count", 0.95)
at <- findInterval(vs_tab$age, fit$time)
stopifnot(isTRUE(all.equal(fit$cumhaz[at], vs_tab$mcf, tolerance = 1e-13)),
          isTRUE(all.equal(fit$std.chaz[at]^2, vs_tab$robust_var, tolerance = 1e-12)),
          isTRUE(all.equal(naive_fit$std.chaz[at]^2, vs_tab$naive_var, tolerance = 1e-12)),
          all(fit$n.risk[at] == vs_tab$at_risk))
vs_tab$survfit_cumhaz <- fit$cumhaz[at]
vs_tab$survfit_robust_var <- fit$std.chaz[at]^2
w_count <- add_rows("windows", windows, rep(1, length(windows$ev_age)), "count", 0.90)
w_cost <- add_rows("windows", windows, windows$ev_cost, "cost", 0.90)
for (x in list("w_count", "w_cost")) {
  tab <- get(x); tab$survfit_cumhaz <- NA; tab$survfit_robust_var <- NA; assign(x, tab)
}
all_rows <- rbind(vs_tab, w_count, w_cost)
num <- sapply(all_rows, is.numeric)
all_rows[num] <- lapply(all_rows[num], function(v) ifelse(is.na(v), "NA", sprintf("%.17g", v)))
write.table(all_rows, "mcf.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
cat("valve seats: MCF at", max(vs_tab$age), "days", vs_tab$mcf[nrow(vs_tab)], "\n")
