# Dumps the Natural Earth polygons of Debian's r-cran-rnaturalearthdata as plain text:
#   F <code>\t<name>   a feature
#   R                  a ring of the feature follows
#   <lon> <lat>        a point
# Usage: Rscript export_natural_earth.R <object> <code column> <out file>
suppressMessages(library(sp))
args <- commandArgs(trailingOnly = TRUE)
data <- new.env()
lazyLoad(file.path(system.file(package = "rnaturalearthdata"), "data", "Rdata"), envir = data)
shapes <- get(args[[1]], data)
codes <- as.character(shapes@data[[args[[2]]]])
names <- as.character(shapes@data$name)
out <- file(args[[3]], "w")
for (i in seq_along(shapes@polygons)) {
    code <- if (is.na(codes[[i]])) "-99" else codes[[i]]
    name <- if (is.na(names[[i]])) "" else names[[i]]
    writeLines(sprintf("F %s\t%s", code, name), out)
    for (ring in shapes@polygons[[i]]@Polygons) {
        writeLines("R", out)
        xy <- ring@coords
        writeLines(sprintf("%.5f %.5f", xy[, 1], xy[, 2]), out)
    }
}
close(out)
