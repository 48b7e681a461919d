// One scaled row: a simple dual-port memory (one write port, one read port
// with a registered output), the shape that block RAMs take.
`timescale 1ns / 1ps
module bresenham_line_buffer #(
  parameter WIDTH = 24,
  parameter DEPTH = 1920,
  parameter ADDR_BITS = 11
) (
  input  wire                 clk,
  input  wire                 write_enable,
  input  wire [ADDR_BITS-1:0] write_address,
  input  wire [WIDTH-1:0]     write_data,
  input  wire [ADDR_BITS-1:0] read_address,
  output reg  [WIDTH-1:0]     read_data
);
  reg [WIDTH-1:0] words [0:DEPTH-1];

  always @(posedge clk) begin
    if (write_enable) words[write_address] <= write_data;
    read_data <= words[read_address];
  end
endmodule
